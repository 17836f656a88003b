#include "components/widgets/form_toolbar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include "app_style.h"

using namespace Qt::StringLiterals;

FormToolbar::FormToolbar(QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(6);
    layout->addLayout(buttons_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(160);
    progress_->hide();
    layout->addWidget(progress_, 1, Qt::AlignCenter);
    layout->addStretch(1);
    setMinimumHeight(48);
}

void FormToolbar::setTrailing(QWidget* widget) {
    trailing_ = widget;
    widget->setParent(this);
    buttons_->addWidget(widget);
}

void FormToolbar::showActions(const QList<Action>& actions) {
    // Later: the button being clicked may be the one that asked for this redraw.
    for (QPushButton* button : std::as_const(shown_)) {
        button->hide();
        button->deleteLater();
    }
    shown_.clear();
    progress_->hide();
    int at = 0;
    for (const Action& action : actions) {
        auto* button = new QPushButton(action.label, this);
        button->setCursor(Qt::PointingHandCursor);
        // Enter presses the focused button, as Space does.
        button->setAutoDefault(true);
        button->setFont(appFont(AppSizes::body, QFont::Medium));
        const QColor background = action.danger ? AppColors::error : AppColors::primary;
        button->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
            u"padding: 6px 14px; } QPushButton:hover { background: %4; }"_s.arg(
                background.name(), AppColors::onPrimary.name(), QString::number(AppSizes::cornerRadius),
                background.darker(115).name()));
        connect(button, &QPushButton::clicked, this, [run = action.run] {
            if (run) run();
        });
        buttons_->insertWidget(at++, button);
        shown_.append(button);
    }
    if (trailing_) trailing_->show();
}

void FormToolbar::showLoading() {
    // Later: the button being clicked may be the one that asked for this redraw.
    for (QPushButton* button : std::as_const(shown_)) {
        button->hide();
        button->deleteLater();
    }
    shown_.clear();
    if (trailing_) trailing_->hide();
    progress_->show();
}

bool FormToolbar::isLoading() const {
    return !progress_->isHidden();
}

QPushButton* FormToolbar::button(const QString& label) const {
    for (QPushButton* button : shown_)
        if (button->text() == label) return button;
    return nullptr;
}

QStringList FormToolbar::labels() const {
    QStringList list;
    for (QPushButton* button : shown_) list.append(button->text());
    return list;
}
