/*
 * Shows the rows of a PasteLinesBloc in a table under a summary line and lets the user store them
 * or cancel. Every published state redraws the whole dialog, except the first one with stored set,
 * which accepts it instead. The store button only adds a StorePastedLines event carrying the page
 * size given to the constructor, so the bloc does the work and the dialog follows its state.
 */
#include "blocs/accounting_voucher/paste_lines_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "components/widgets/report_table.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

// Turns one of the VoucherTexts literals into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

// pageSize is only kept for the store event; the bloc is shared with whoever opened the dialog.
PasteLinesDialog::PasteLinesDialog(std::shared_ptr<PasteLinesBloc> bloc, int pageSize, QWidget* parent)
    : QDialog(parent), bloc_(std::move(bloc)) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(t(VoucherTexts::pasteTitle));
    resize(960, 520);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setFont(appFont(AppSizes::body, QFont::Medium));
    layout->addWidget(summary_);
    table_ =
        reportTable(this, {t(VoucherTexts::columnNumber), t(VoucherTexts::accountCode),
                           t(VoucherTexts::accountName), t(VoucherTexts::lineDescription),
                           t(VoucherTexts::debit), t(VoucherTexts::credit), t(VoucherTexts::pasteProblem)});
    // The seventh column, the reason, takes the width left over.
    table_->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    layout->addWidget(table_, 1);
    auto* buttons = new QHBoxLayout;
    store_ = new QPushButton(t(VoucherTexts::pasteStore), this);
    store_->setObjectName(u"primaryButton"_s);
    auto* cancel = new QPushButton(t(VoucherTexts::cancel), this);
    buttons->addWidget(store_);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(store_, &QPushButton::clicked, this,
            [this, pageSize] { bloc_->add(StorePastedLines{pageSize}); });
    // Subscribed with the dialog as owner, so the callback is tied to its life.
    bloc_->subscribe(this, [this](const PasteLinesState& previous, const PasteLinesState& next) {
        // Only the change to stored closes the dialog, and it closes without a redraw.
        if (next.stored && !previous.stored) {
            accept();
            return;
        }
        redraw(next);
    });
    // Draws the state the bloc already holds, so the dialog is filled before any change arrives.
    redraw(bloc_->state());
}

void PasteLinesDialog::redraw(const PasteLinesState& state) {
    // Storing is offered only while the bloc would accept it, matching the guard in the bloc's
    // store step.
    store_->setEnabled(state.canStore() && state.failure.isEmpty());
    const int refused = state.refused();
    // Checking wins, then the refused summary, then all good: 5 rows with 2 refused give
    // pasteSummary with 5 and 2.
    QString text = state.isChecking ? t(VoucherTexts::pasteChecking)
                   : refused > 0    ? t(VoucherTexts::pasteSummary).arg(state.rows.size()).arg(refused)
                                    : t(VoucherTexts::pasteAllGood).arg(state.rows.size());
    // A failure replaces whatever summary was chosen.
    if (!state.failure.isEmpty()) text = state.failure;
    summary_->setText(text);
    // The summary turns to the error colour when any row is refused or there is a failure.
    summary_->setStyleSheet(
        refused > 0 || !state.failure.isEmpty() ? u"color: %1;"_s.arg(AppColors::error.name()) : QString());
    // The table is resized to the rows and every cell is set again on each redraw.
    table_->setRowCount(static_cast<int>(state.rows.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const PastedRow& row = state.rows[r];
        table_->setItem(r, 0, textItem(QString::number(row.line.row)));
        // The server's full code replaces the pasted code once the check has found it.
        table_->setItem(r, 1, textItem(row.fullCode.isEmpty() ? row.line.accountCode : row.fullCode));
        table_->setItem(r, 2, textItem(row.fullName));
        table_->setItem(r, 3, textItem(row.line.description));
        table_->setItem(r, 4, moneyItem(row.line.debit));
        table_->setItem(r, 5, moneyItem(row.line.credit));
        table_->setItem(r, 6, textItem(row.problem));
        // A refused row is coloured in every column; each item exists because all seven were set
        // just above.
        if (!row.problem.isEmpty()) {
            for (int c = 0; c < table_->columnCount(); ++c)
                table_->item(r, c)->setForeground(AppColors::error);
        }
    }
}
