/*
 * Builds a dialog where the user changes their password and sees their own security events. It
 * talks to a SecurityDataBloc in two directions. It sends LoadOwnEvents on opening and
 * ChangePasswordRequested on save. It reacts to state changes through a subscription that calls
 * onState for save progress and showEvents for the event table. The save flow is warning, then
 * request, then onState, which either closes the dialog with changed or emits saveFinished.
 */
#include "screens/security_data_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/security/security_data_bloc.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/report_table.h"
#include "repository/extension_methods.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

namespace {

QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

// The dialog is right-to-left, so each field is switched back to left-to-right with left
// alignment. This keeps typed names and passwords in their written order. When hidden is set, the
// field masks what is typed.
LabeledTextBox* leftToRightBox(const QString& label, QWidget* parent, bool hidden) {
    auto* box = new LabeledTextBox(label, LabeledTextBox::Options{.maxLines = 1}, parent);
    box->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    box->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (hidden) box->lineEdit()->setEchoMode(QLineEdit::Password);
    return box;
}

// Maps the three known event kinds to display texts. Any other kind is shown as its raw string.
QString eventText(const QString& kind) {
    if (kind == u"user.signin"_s) return text(ShellTexts::eventSignIn);
    if (kind == u"user.signin_failed"_s) return text(ShellTexts::eventSignInFailed);
    if (kind == u"user.password"_s) return text(ShellTexts::eventPassword);
    return kind;
}

}  // namespace

SecurityDataDialog::SecurityDataDialog(std::shared_ptr<SecurityDataBloc> bloc, QWidget* parent)
    : QDialog(parent), bloc_(std::move(bloc)) {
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
    auto* eventsTitle = new QLabel(text(ShellTexts::ownEventsTitle), this);
    eventsTitle->setFont(appFont(AppSizes::body, QFont::DemiBold));
    layout->addWidget(eventsTitle);
    eventsNote_ = new QLabel(this);
    eventsNote_->setWordWrap(true);
    eventsNote_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    eventsNote_->hide();
    layout->addWidget(eventsNote_);
    events_ = reportTable(
        this, {text(ShellTexts::eventWhen), text(ShellTexts::eventWhat), text(ShellTexts::eventAddress)});
    events_->setMinimumHeight(160);
    layout->addWidget(events_, 1);
    // The callback filters on what changed. onState runs only when isSaving, attempt or changed
    // differ. Because attempt is compared, a second refusal can still reach onState even if
    // isSaving and changed end up the same as before. The table is redrawn only when the events or
    // the failure text differ.
    bloc_->subscribe(this, [this](const SecurityDataState& previous, const SecurityDataState& next) {
        if (previous.isSaving != next.isSaving || previous.attempt != next.attempt ||
            previous.changed != next.changed)
            onState(next);
        if (previous.events != next.events || previous.eventsFailure != next.eventsFailure) showEvents(next);
    });
    // The current state is drawn before LoadOwnEvents is sent, so events the bloc already holds
    // appear at once.
    showEvents(bloc_->state());
    bloc_->add(LoadOwnEvents{});
}

// The failure note is shown only when a failure text exists, and it is prefixed by a fixed
// heading. The table is resized to the event count and then refilled. An event without recordedAt
// gets an empty time cell.
void SecurityDataDialog::showEvents(const SecurityDataState& state) {
    eventsNote_->setText(
        state.eventsFailure.isEmpty() ? QString() : text(ShellTexts::ownEventsFailed) + state.eventsFailure);
    eventsNote_->setVisible(!state.eventsFailure.isEmpty());
    events_->setRowCount(int(state.events.size()));
    for (int r = 0; r < state.events.size(); ++r) {
        const auto& e = *state.events[r];
        events_->setItem(r, 0, textItem(e.recordedAt ? toPersianDateTime(*e.recordedAt) : QString()));
        events_->setItem(r, 1, textItem(eventText(e.kind)));
        events_->setItem(r, 2, textItem(e.address));
    }
}

QString SecurityDataDialog::warning() const {
    // The user name counts as filled with blanks only; a password of blanks
    // only is no password.
    const QString current = currentPassword_->text().trimmed();
    // The passwords are compared after trimming, so "abc " and "abc" count as a match.
    const QString next = newPassword_->text().trimmed();
    const QString repeat = repeat_->text().trimmed();
    QString warning;
    // Every missing field adds its own line, so the snack can list several problems at once.
    if (userName_->text().isEmpty()) warning += text(ShellTexts::warnUserName) + u"\n"_s;
    if (current.isEmpty()) warning += text(ShellTexts::warnPassword) + u"\n"_s;
    if (next.isEmpty()) warning += text(ShellTexts::warnNewPassword) + u"\n"_s;
    if (repeat.isEmpty()) warning += text(ShellTexts::warnRepeat) + u"\n"_s;
    // The mismatch line is added only when both new fields are filled. For example, "abc" against
    // "abd" yields just the mismatch line, while an empty repeat yields only the repeat warning.
    if (!next.isEmpty() && !repeat.isEmpty() && next != repeat)
        warning += text(ShellTexts::warnMismatch) + u"\n"_s;
    return warning;
}

void SecurityDataDialog::save() {
    const QString warningText = warning();
    // A warning stops the save before any request is sent, but saveFinished is still emitted, so
    // listeners learn the attempt ended.
    if (!warningText.isEmpty()) {
        AppSnack::warning(this, warningText);
        emit saveFinished();
        return;
    }
    // While a request is running, further presses of save or Return are ignored, so at most one
    // request is sent at a time.
    if (bloc_->state().isSaving) return;
    // The user name is sent exactly as typed, while both passwords are sent trimmed, matching the
    // checks in warning.
    bloc_->add(ChangePasswordRequested{.userName = userName_->text(),
                                       .password = currentPassword_->text().trimmed(),
                                       .newPassword = newPassword_->text().trimmed()});
}

void SecurityDataDialog::onState(const SecurityDataState& state) {
    // The save button stays disabled for as long as the bloc reports it is saving.
    save_->setEnabled(!state.isSaving);
    if (state.isSaving) return;
    if (state.changed) {
        // The dialog is closed through accept before changed is emitted, so listeners see it
        // already closed.
        accept();
        emit changed();
        return;
    }
    // A refused change (a wrong current password) is told, not swallowed.
    if (!state.message.trimmed().isEmpty()) AppSnack::error(this, state.message);
    emit saveFinished();
}
