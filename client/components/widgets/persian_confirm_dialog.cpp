#include "components/widgets/persian_confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app_style.h"
#include "repository/completion.h"

using namespace Qt::StringLiterals;

PersianConfirmDialog::PersianConfirmDialog(QWidget* parent, const QString& message,
                                           const QString& confirmLabel, const QString& title)
    : QDialog(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(title);
    // Wide enough for its title, in the window's title bar as in the card:
    // a narrow dialog showed the title cut to a dash.
    setMinimumWidth(380);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"title"_s);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 2);
    titleLabel->setFont(titleFont);
    titleLabel->setWordWrap(true);
    titleLabel->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + 2);

    auto* messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(u"message"_s);
    messageLabel->setWordWrap(true);
    QFont messageFont = messageLabel->font();
    messageFont.setPointSize(14);
    messageLabel->setFont(messageFont);

    auto* cancel = new QPushButton(cancelLabel, this);
    cancel->setObjectName(u"cancel"_s);
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(
        u"QPushButton { color: %1; border: none; padding: 6px 14px; }"_s.arg(AppColors::error.name()));
    auto* confirm = new QPushButton(confirmLabel, this);
    confirm->setObjectName(u"confirm"_s);
    confirm->setDefault(true);
    confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: white;"
                       " border-radius: 6px; padding: 6px 18px; }"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, [this](int result) { answer(result == QDialog::Accepted); });
}

PersianConfirmDialog::~PersianConfirmDialog() {
    answer(false);
}

void PersianConfirmDialog::answer(bool confirmed) {
    if (answered_) return;
    answered_ = true;
    emit answered(confirmed);
}

QCoro::Task<bool> showPersianConfirmDialog(QWidget* context, QString message, QString confirmLabel,
                                           QString title) {
    auto* dialog =
        new PersianConfirmDialog(context ? context->window() : nullptr, message, confirmLabel, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer outlives the dialog, which deletes itself once closed.
    auto answer = std::make_shared<Completion<bool>>();
    QObject::connect(dialog, &PersianConfirmDialog::answered,
                     [answer](bool confirmed) { answer->complete(confirmed); });
    dialog->open();
    co_return co_await *answer;
}
