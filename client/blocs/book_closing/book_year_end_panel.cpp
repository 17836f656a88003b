/*
 * Shows a stored fiscal year's closed state and lock and offers the lock, unlock, close and reopen
 * actions on it through the shared BookClosingBloc. showYear sets the year, fills the month-end
 * choices and shows the panel. Every bloc state then redraws the controls and, when the answer is
 * for the same year, replaces year_ with it. Closing goes through BookClosingDialog, and reopening
 * only follows a confirmation. The Services callbacks supply the tenant, permission checks and
 * what follows a closing.
 */
#include "blocs/book_closing/book_year_end_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/book_closing/book_closing_dialog.h"
#include "blocs/book_closing/book_closing_texts.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "repository/extension_methods.h"
#include "repository/jalali_calendar.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Permission names given to services_.can; each one gates the controls for its action.
const QString kClose = u"accounting_fiscal_year.close"_s;
const QString kReopen = u"accounting_fiscal_year.reopen"_s;
const QString kLock = u"accounting_fiscal_year.lock"_s;

// The last day of each Jalali month the book touches, within the book.
QList<QDate> monthEndsOf(const AccountingFiscalYear& year) {
    QList<QDate> out;
    // A book without both dates offers no month ends, and the lock button stays disabled.
    if (!year.startDate || !year.endDate) return out;
    const QDate first = year.startDate->date();
    const QDate last = year.endDate->date();
    JalaliDate month = JalaliDate::fromGregorian(first);
    // Caps the walk at sixty months, so a bad date range cannot loop without end.
    for (int guard = 0; guard < 60; ++guard) {
        const auto end =
            JalaliDate::fromYmd(month.year, month.month, JalaliDate::monthLength(month.year, month.month));
        // Stops at the first month whose last day cannot be built.
        if (!end) break;
        const QDate day = end->toGregorian();
        if (day > last) break;
        if (day >= first) out << day;
        // Moves from day 1 so addMonths steps whole months; a book spanning twelve Jalali months
        // yields twelve dates.
        month = JalaliDate{month.year, month.month, 1}.addMonths(1);
    }
    return out;
}

}  // namespace

BookYearEndPanel::BookYearEndPanel(Services services, QWidget* parent)
    : QFrame(parent), services_(std::move(services)) {
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(t(YearEndTexts::heading), this);
    heading->setFont(appFont(AppSizes::body, QFont::Bold));
    layout->addWidget(heading);

    auto* stateRow = new QHBoxLayout;
    state_ = new QLabel(this);
    lock_ = new QLabel(this);
    stateRow->addWidget(state_);
    stateRow->addSpacing(24);
    stateRow->addWidget(lock_);
    stateRow->addStretch(1);
    layout->addLayout(stateRow);

    auto* actions = new QHBoxLayout;
    monthEnds_ = new QComboBox(this);
    monthEnds_->setMinimumWidth(220);
    lockButton_ = new QPushButton(t(YearEndTexts::lock), this);
    unlockButton_ = new QPushButton(t(YearEndTexts::unlock), this);
    closeButton_ = new QPushButton(t(YearEndTexts::close), this);
    reopenButton_ = new QPushButton(t(YearEndTexts::reopen), this);
    actions->addWidget(monthEnds_);
    actions->addWidget(lockButton_);
    actions->addWidget(unlockButton_);
    actions->addStretch(1);
    actions->addWidget(closeButton_);
    actions->addWidget(reopenButton_);
    layout->addLayout(actions);

    connect(lockButton_, &QPushButton::clicked, this, [this] {
        // Without a chosen month end there is nothing to lock up to.
        if (!year_ || monthEnds_->currentIndex() < 0) return;
        services_.bloc->add(
            LockBook{services_.tenantID(), year_->fiscalYearID, monthEnds_->currentData().toDate()});
    });
    connect(unlockButton_, &QPushButton::clicked, this, [this] {
        if (year_) services_.bloc->add(LockBook{services_.tenantID(), year_->fiscalYearID, std::nullopt});
    });
    connect(closeButton_, &QPushButton::clicked, this, [this] { openClosing(); });
    connect(reopenButton_, &QPushButton::clicked, this, [this] { confirmReopen(); });

    services_.bloc->subscribe(this, [this](const BookClosingState& previous, const BookClosingState& next) {
        // A snack only for a message that has changed and only while the panel is on show.
        if (!next.message.isEmpty() && previous.message != next.message && isVisible())
            AppSnack::showMessage(this, next.message, next.messageType);
        // Only an answer for the year on show replaces year_; an answer for another year is
        // ignored.
        if (next.year && previous.year != next.year && year_ &&
            next.year->fiscalYearID == year_->fiscalYearID) {
            year_ = next.year;
        }
        redraw();
    });
    hide();
}

void BookYearEndPanel::showYear(std::shared_ptr<const AccountingFiscalYear> year) {
    year_ = std::move(year);
    // A year with id 0 is not stored yet, so the panel stays hidden for it.
    setVisible(year_ && year_->fiscalYearID != 0);
    const QSignalBlocker blocker(monthEnds_);
    monthEnds_->clear();
    if (!year_) return;
    for (const QDate& day : monthEndsOf(*year_)) {
        monthEnds_->addItem(t(YearEndTexts::monthEnd) + toPersianMonthYear(QDateTime(day, QTime(0, 0))), day);
        // Preselects the current lock date when it falls on one of the month ends.
        if (year_->lockDate == day) monthEnds_->setCurrentIndex(monthEnds_->count() - 1);
    }
    redraw();
}

void BookYearEndPanel::redraw() {
    if (!year_) return;
    const bool busy = services_.bloc->state().busy();
    // With no `can` callback set, every action is allowed.
    const auto can = [this](const QString& name) { return !services_.can || services_.can(name); };
    state_->setText(t(year_->closed ? YearEndTexts::stateClosed : YearEndTexts::stateOpen));
    lock_->setText(year_->lockDate ? t(YearEndTexts::lockedUntil) +
                                         toPersianDateReverse(QDateTime(*year_->lockDate, QTime(0, 0)))
                                   : t(YearEndTexts::noLock));
    // Locking is offered only while the year is open and the role may lock.
    for (QWidget* w : {static_cast<QWidget*>(monthEnds_), static_cast<QWidget*>(lockButton_),
                       static_cast<QWidget*>(unlockButton_)})
        w->setVisible(can(kLock) && !year_->closed);
    unlockButton_->setEnabled(year_->lockDate.has_value() && !busy);
    lockButton_->setEnabled(monthEnds_->count() > 0 && !busy);
    closeButton_->setVisible(can(kClose) && !year_->closed);
    closeButton_->setEnabled(!busy);
    reopenButton_->setVisible(can(kReopen) && year_->closed);
    reopenButton_->setEnabled(!busy);
}

void BookYearEndPanel::openClosing() {
    if (!year_) return;
    // The dialog is parented to the window and deletes itself once closed, so each click builds a
    // new one.
    auto* dialog = new BookClosingDialog(services_.bloc, services_.tenantID(), year_->fiscalYearID, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this] {
        // Reads `done` from the bloc, which the dialog's accept has just seen set.
        const auto done = services_.bloc->state().done;
        if (done && services_.openNextBook) services_.openNextBook(*done);
    });
    dialog->open();
}

QCoro::Task<> BookYearEndPanel::confirmReopen() {
    if (!year_) co_return;
    // The panel may be destroyed while the confirmation is open; the QPointer guards the use of
    // `this` after the await.
    QPointer<BookYearEndPanel> self(this);
    // The id is taken before the await, so the year confirmed is the one reopened even if year_
    // changes meanwhile.
    const int id = year_->fiscalYearID;
    const bool confirmed = co_await showPersianConfirmDialog(
        this, t(YearEndTexts::reopenQuestion), t(YearEndTexts::reopenConfirm), t(YearEndTexts::reopen));
    if (!confirmed || !self) co_return;
    services_.bloc->add(ReopenBook{services_.tenantID(), id});
}
