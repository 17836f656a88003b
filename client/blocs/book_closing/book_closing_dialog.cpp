/*
 * Shows the closing preview for one fiscal year and sends the closing once the user confirms it.
 * The constructor builds the widgets, subscribes to the shared bloc and asks for a first preview
 * with no chosen result account. Each later state goes through redraw, which shows the plan only
 * when the preview belongs to this dialog's year. A new, non-null `done` in the state accepts the
 * dialog instead. Choosing another result account asks for a fresh preview, and the confirm button
 * sends CloseBook with the account that preview used.
 */
#include "blocs/book_closing/book_closing_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/book_closing/book_closing_texts.h"
#include "components/widgets/report_table.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Maps a voucher type code to its label; any code other than these three reads as a normal
// voucher.
QString voucherTypeText(int type) {
    switch (type) {
        case 2:
            return t(VoucherTexts::searchTypeOpening);
        case 5:
            return t(VoucherTexts::searchTypeClosing);
        case 7:
            return t(VoucherTexts::searchTypeFinal);
        default:
            return t(VoucherTexts::searchTypeNormal);
    }
}

}  // namespace

BookClosingDialog::BookClosingDialog(std::shared_ptr<BookClosingBloc> bloc, int tenantID, int fiscalYearID,
                                     QWidget* parent)
    : QDialog(parent), bloc_(std::move(bloc)), tenantID_(tenantID), fiscalYearID_(fiscalYearID) {
    // The texts are Persian, so the whole layout runs right to left, columns included.
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(t(YearEndTexts::close));
    resize(980, 640);
    auto* layout = new QVBoxLayout(this);

    auto* resultRow = new QHBoxLayout;
    auto* resultLabel = new QLabel(t(YearEndTexts::resultAccount), this);
    results_ = new QComboBox(this);
    results_->setMinimumWidth(320);
    resultLabel->setBuddy(results_);
    resultRow->addWidget(resultLabel);
    resultRow->addWidget(results_, 1);
    layout->addLayout(resultRow);

    warning_ = new QLabel(this);
    warning_->setWordWrap(true);
    warning_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    warning_->hide();
    layout->addWidget(warning_);
    next_ = new QLabel(this);
    next_->setFont(appFont(AppSizes::body, QFont::Medium));
    layout->addWidget(next_);

    balances_ = reportTable(
        this, {t(YearEndTexts::code), t(YearEndTexts::name), t(YearEndTexts::beforeDebit),
               t(YearEndTexts::beforeCredit), t(YearEndTexts::afterDebit), t(YearEndTexts::afterCredit)});
    balances_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(balances_, 1);

    vouchers_ = reportTable(this, {t(YearEndTexts::voucher), t(YearEndTexts::date), t(YearEndTexts::lines),
                                   t(YearEndTexts::debit), t(YearEndTexts::credit)});
    vouchers_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vouchers_->setMaximumHeight(130);
    layout->addWidget(vouchers_);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);  // one request: no figure to show, only that it runs
    progress_->setFormat(t(YearEndTexts::working));
    progress_->setTextVisible(true);
    progress_->hide();
    layout->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    confirm_ = new QPushButton(t(YearEndTexts::confirm), this);
    confirm_->setObjectName(u"primaryButton"_s);
    cancel_ = new QPushButton(t(YearEndTexts::cancel), this);
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Calls this class's own close(), which sends the closing; it does not hide the dialog.
    connect(confirm_, &QPushButton::clicked, this, [this] { close(); });
    // activated fires only on a user's choice, so filling the combo in redraw does not ask for a
    // preview again.
    connect(results_, &QComboBox::activated, this, [this](int index) {
        bloc_->add(LoadClosingPreview{tenantID_, fiscalYearID_, results_->itemData(index).toInt()});
    });
    // A closing that succeeded ends the dialog at once; redraw is skipped since the dialog is
    // going away.
    bloc_->subscribe(this, [this](const BookClosingState& previous, const BookClosingState& next) {
        if (next.done && previous.done != next.done) {
            accept();
            return;
        }
        redraw(next);
    });
    // Draws the current state before the first answer, so leftover data from another year is
    // hidden by the `mine` check.
    redraw(bloc_->state());
    bloc_->add(LoadClosingPreview{tenantID_, fiscalYearID_, std::nullopt});
}

void BookClosingDialog::close() {
    const auto& preview = bloc_->state().preview;
    // Checks again at click time, since the button's enabled state may lag behind the bloc's
    // state.
    if (!preview || !preview->canClose()) return;
    bloc_->add(CloseBook{tenantID_, fiscalYearID_, preview->resultAccountID});
}

void BookClosingDialog::redraw(const BookClosingState& state) {
    const auto& preview = state.preview;
    // The bloc is shared with the panel, so its preview may belong to another year; only a preview
    // for fiscalYearID_ is drawn or confirmed.
    const bool mine = preview && preview->fiscalYear && preview->fiscalYear->fiscalYearID == fiscalYearID_;
    progress_->setVisible(state.isClosing);
    results_->setEnabled(!state.busy());
    // Cancel stays usable while a preview loads and is blocked only during the closing itself.
    cancel_->setEnabled(!state.isClosing);
    confirm_->setEnabled(mine && preview->canClose() && !state.busy());

    QStringList problems;
    // Only errors go to the warning label; success messages are left to the panel's snack.
    if (state.messageType == MessageType::error && !state.message.isEmpty()) problems << state.message;
    if (!mine) {
        warning_->setText(problems.join(u'\n'));
        warning_->setVisible(!problems.isEmpty());
        return;
    }
    if (preview->uncertifiedCount > 0) {
        // A screenful of numbers; the count says how many more there are.
        constexpr int kShown = 30;
        QStringList numbers;
        for (const auto& v : preview->uncertifiedVouchers.mid(0, kShown))
            numbers << QString::number(v->voucherNumber);
        QString text = t(YearEndTexts::uncertifiedPrefix) + numbers.join(u"، "_s);
        // The count can exceed the listed vouchers: with 45 uncertified and 30 shown, the text
        // adds "and 15 more".
        if (preview->uncertifiedCount > numbers.size())
            text += t(YearEndTexts::andMore).arg(preview->uncertifiedCount - numbers.size());
        problems << text;
    }
    // With neither vouchers nor a result account, nothing can be closed, so the user is told to
    // define the account.
    if (preview->vouchers.isEmpty() && preview->resultAccounts.isEmpty())
        problems << t(YearEndTexts::noResultAccount);
    warning_->setText(problems.join(u'\n'));
    warning_->setVisible(!problems.isEmpty());

    // Blocks the combo's signals while it is cleared and refilled from the preview.
    const QSignalBlocker blocker(results_);
    results_->clear();
    for (const auto& account : preview->resultAccounts) {
        results_->addItem(account->fullCode + u" - "_s + account->fullName, account->accountID);
        // Selects the account the server actually used, which may differ from the one asked for
        // when none was given.
        if (preview->resultAccountID == account->accountID) results_->setCurrentIndex(results_->count() - 1);
    }

    const auto& next = preview->nextFiscalYear;
    next_->setText(next ? t(YearEndTexts::nextBook) + next->name + u" ("_s +
                              toPersianDateReverse(next->startDateOrNow()) + u" - "_s +
                              toPersianDateReverse(next->endDateOrNow()) + u")"_s +
                              (next->fiscalYearID == 0 ? t(YearEndTexts::nextBookMade) : QString())
                        : QString());

    balances_->setRowCount(static_cast<int>(preview->balances.size()));
    for (int row = 0; row < balances_->rowCount(); ++row) {
        const auto& b = *preview->balances[row];
        balances_->setItem(row, 0, textItem(b.fullCode));
        balances_->setItem(row, 1, textItem(b.fullName));
        // A signed balance fills one column of each pair: before = -1500 gives debit 0 and credit
        // 1500.
        balances_->setItem(row, 2, moneyItem(b.before > 0 ? b.before : 0));
        balances_->setItem(row, 3, moneyItem(b.before < 0 ? -b.before : 0));
        balances_->setItem(row, 4, moneyItem(b.after > 0 ? b.after : 0));
        balances_->setItem(row, 5, moneyItem(b.after < 0 ? -b.after : 0));
        // Income and expense close into the result: shown apart.
        if (b.temporary) {
            for (int c = 0; c < balances_->columnCount(); ++c)
                balances_->item(row, c)->setForeground(AppColors::secondaryText);
        }
    }
    vouchers_->setRowCount(static_cast<int>(preview->vouchers.size()));
    for (int row = 0; row < vouchers_->rowCount(); ++row) {
        const auto& v = *preview->vouchers[row];
        vouchers_->setItem(row, 0, textItem(voucherTypeText(v.voucherType) + u" - "_s + v.description));
        vouchers_->setItem(
            row, 1, textItem(v.voucherDateTime ? toPersianDateReverse(*v.voucherDateTime) : QString()));
        vouchers_->setItem(row, 2, moneyItem(v.lineCount));
        vouchers_->setItem(row, 3, moneyItem(v.debit));
        vouchers_->setItem(row, 4, moneyItem(v.credit));
    }
}
