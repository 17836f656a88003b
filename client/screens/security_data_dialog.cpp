#include "screens/security_data_dialog.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/bloc.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "repository/api_client.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

namespace {

QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

LabeledTextBox* leftToRightBox(const QString& label, QWidget* parent, bool hidden) {
    auto* box = new LabeledTextBox(label, LabeledTextBox::Options{.maxLines = 1}, parent);
    box->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    box->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (hidden) box->lineEdit()->setEchoMode(QLineEdit::Password);
    return box;
}

QJsonObject changeBody(const QString& userName, const QString& password, const QString& newPassword) {
    return QJsonObject{{u"userName"_s, userName}, {u"password"_s, password}, {u"newPassword"_s, newPassword}};
}

// What went wrong: the server's own message when its reply carries one.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& error) {
        if (error.response()) {
            const QString message = error.response()->data().toObject().value(u"message"_s).toString();
            if (!message.trimmed().isEmpty()) return message;
        }
    } catch (...) {
    }
    return describeFailure(failure);
}

}  // namespace

SecurityDataDialog::SecurityDataDialog(QWidget* parent) : QDialog(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(text(ShellTexts::securityTitle));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(text(ShellTexts::securityTitle), this);
    title->setFont(appFont(AppSizes::title, QFont::DemiBold));
    layout->addWidget(title);
    userName_ = leftToRightBox(text(ShellTexts::userName), this, false);
    currentPassword_ = leftToRightBox(text(ShellTexts::currentPassword), this, true);
    newPassword_ = leftToRightBox(text(ShellTexts::newPassword), this, true);
    repeat_ = leftToRightBox(text(ShellTexts::newPasswordRepeat), this, true);
    for (QWidget* box : std::initializer_list<QWidget*>{userName_, currentPassword_, newPassword_, repeat_})
        layout->addWidget(box);
    save_ = new CustomButton(text(ShellTexts::save), QIcon(), AppColors::onPrimary, AppColors::primary, this);
    layout->addWidget(save_, 0, Qt::AlignLeft);
    connect(save_, &CustomButton::clicked, this, &SecurityDataDialog::save);
    connect(repeat_->lineEdit(), &QLineEdit::returnPressed, this, &SecurityDataDialog::save);
}

QString SecurityDataDialog::warning() const {
    // A box holding only blanks counts as filled; nothing is trimmed.
    QString warning;
    if (userName_->text().isEmpty()) warning += text(ShellTexts::warnUserName) + u"\n"_s;
    if (currentPassword_->text().isEmpty()) warning += text(ShellTexts::warnPassword) + u"\n"_s;
    if (newPassword_->text().isEmpty()) warning += text(ShellTexts::warnNewPassword) + u"\n"_s;
    if (repeat_->text().isEmpty()) warning += text(ShellTexts::warnRepeat) + u"\n"_s;
    if (!newPassword_->text().isEmpty() && !repeat_->text().isEmpty() &&
        newPassword_->text() != repeat_->text())
        warning += text(ShellTexts::warnMismatch) + u"\n"_s;
    return warning;
}

void SecurityDataDialog::save() {
    const QString warningText = warning();
    if (!warningText.isEmpty()) {
        AppSnack::warning(this, warningText);
        emit saveFinished();
        return;
    }
    if (saving_) return;
    saving_ = true;
    [](QPointer<SecurityDataDialog> self, QJsonObject body) -> QCoro::Task<> {
        std::optional<ApiResponse> reply;
        std::exception_ptr failure;
        try {
            reply = co_await ApiClient::client().post(u"/api/auth/changepass"_s, QJsonValue(body));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        self->saving_ = false;
        if (reply && reply->statusCode == 200 && reply->statusText == u"OK"_s) {
            self->accept();
            emit self->changed();
            co_return;
        }
        // A refused change (a wrong current password) is told, not swallowed.
        AppSnack::error(self, reply ? reply->statusText : failureText(failure));
        emit self->saveFinished();
    }(QPointer<SecurityDataDialog>(this), changeBody(userName_->text(), currentPassword_->text(),
                                                     newPassword_->text()));
}
