/*
 * Provides four report screens: trial balance, ledger card, profit and loss, and the journal and
 * general ledger books. Each screen reads its BrowsFilterPanel, turns the filters into
 * MonthReportParams through reportParams, adds a load or write event to its own bloc, and redraws
 * from each state it is given. For the first three, the table widget is also the source of
 * exports: tableRows reads back the texts, the amounts kept in Qt::UserRole and the bold rows, so
 * the sheet and the PDF match the screen. The ledger card loads lines page by page as the user
 * scrolls and loads the rest before exporting. The books screen writes straight into a file sink
 * and shows the number of rows written.
 */
#include "blocs/month_reports/month_report_screens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/account/account_form.h"
#include "blocs/brows_accounts/brows_accounts_texts.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/month_reports/month_reports_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/report_table.h"
#include "datamodel/accounting_code.h"
#include "datamodel/tenant.h"
#include "datamodel/text_runs.h"
#include "reports/report_texts.h"
#include "reports/rtl_page_document.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

// Wraps a null-terminated UTF-16 literal from the text namespaces in a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// 0 when there is no session or no tenant.
int sessionTenant(const std::shared_ptr<SessionCubit>& session) {
    const auto tenant = session ? session->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

// Flat buttons in the onPrimary colour, for the title bar where the actions are placed.
QPushButton* barButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(materialIcon(icon, AppColors::onPrimary), text, parent);
    button->setFlat(true);
    button->setStyleSheet(
        u"QPushButton { color: %1; padding: 4px 10px; }"_s.arg(AppColors::onPrimary.name()));
    return button;
}

// The title bar's actions of a report: show it, then its sheet and its PDF.
QWidget* reportActions(QWidget* owner, QPushButton*& show, QPushButton*& sheet, QPushButton*& pdf) {
    auto* bar = new QWidget(owner);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    show = barButton(t(MonthReportTexts::refresh), u"download"_s, bar);
    sheet = barButton(t(MonthReportTexts::excel), u"table_view"_s, bar);
    pdf = barButton(t(MonthReportTexts::print), u"print"_s, bar);
    for (QPushButton* button : {show, sheet, pdf}) layout->addWidget(button);
    return bar;
}

// The column of names or descriptions takes the width the figures leave (for
// tables of a few figures a row).
void stretchTextColumn(QTableWidget* table, int column) {
    table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

// Created hidden; each redraw shows it only while the state's failure text is non-empty.
QLabel* newFailureLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    label->hide();
    return label;
}

// Every column of the row is made bold and coloured, and empty cells get an empty item first so
// the whole row looks the same. tableRows marks a row emphasised when any of its cells is bold, so
// this is also what makes the row stand out in exports.
void emphasise(QTableWidget* table, int row, const QColor& color = AppColors::text) {
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem* item = table->item(row, c);
        if (!item) table->setItem(row, c, item = textItem(QString()));
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setForeground(color);
    }
}

// With groups the list starts with the groups entry, so a combo index equals the level number (0
// groups, 1 to 4 levels). Without groups, index 0 is level 1.
QStringList levelNames(bool withGroups) {
    QStringList names;
    if (withGroups) names << t(MonthReportTexts::levelGroup);
    names << t(MonthReportTexts::level1) << t(MonthReportTexts::level2) << t(MonthReportTexts::level3)
          << t(MonthReportTexts::level4);
    return names;
}

// The form number decides the amount columns: 6 or more adds the opening pair, 4 or more the
// turnover pair, only 8 the cumulative pair, and every form the balance pair. Example: form 4
// gives turnover and balance (four columns), 6 gives six, 8 gives eight, and 2 gives only the
// balance pair.
QStringList formHeadings(int form) {
    using namespace MonthReportTexts;
    QStringList out;
    if (form >= 6) out << t(openingDebit) << t(openingCredit);
    if (form >= 4) out << t(turnoverDebit) << t(turnoverCredit);
    if (form == 8) out << t(cumulativeDebit) << t(cumulativeCredit);
    out << t(balanceDebit) << t(balanceCredit);
    return out;
}

// A running balance's side: debit above zero, credit below.
QString sideText(qint64 balance) {
    // Zero is neither side and gets its own text.
    if (balance > 0) return t(MonthReportTexts::debit);
    if (balance < 0) return t(MonthReportTexts::credit);
    return t(MonthReportTexts::sideNone);
}

QWidget* filterColumn(BrowsFilterPanel*& filters, QComboBox*& level, bool withGroups, QWidget* parent) {
    auto* column = new QWidget(parent);
    column->setFixedWidth(250);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* levelRow = new QHBoxLayout();
    levelRow->addWidget(new QLabel(t(MonthReportTexts::level), column));
    level = new QComboBox(column);
    level->addItems(levelNames(withGroups));
    // Both starting indexes mean level 1: with groups, index 0 is the groups entry.
    level->setCurrentIndex(withGroups ? 1 : 0);
    levelRow->addWidget(level, 1);
    layout->addLayout(levelRow);
    filters = new BrowsFilterPanel(column);
    layout->addWidget(filters, 1);
    return column;
}

// The filters of a report as lines of its file's heading.
QStringList filterLines(const MonthReportParams& p, const QString& level) {
    using namespace BrowsAccountsTexts;
    // Each line is a label, the separator and a value. Dates, numbers and the level appear only
    // when set; the voucher state and the voucher types are always written, the types joined with
    // a separator.
    const QString sep = t(MonthReportTexts::filterSeparator);
    QStringList out;
    if (!level.isEmpty()) out << t(MonthReportTexts::level) + sep + level;
    if (p.fromDate) out << t(fromDate) + sep + toPersianDateReverse(*p.fromDate);
    if (p.toDate) out << t(toDate) + sep + toPersianDateReverse(*p.toDate);
    if (p.fromNumber) out << t(fromNumber) + sep + QString::number(*p.fromNumber);
    if (p.toNumber) out << t(toNumber) + sep + QString::number(*p.toNumber);
    out << t(voucherState) + sep + t(p.voucherState ? certified : allStates);
    QStringList types;
    for (int type : p.voucherType) types << BrowsAccountsTexts::voucherTypeText(type);
    out << t(voucherTypeCard) + sep + types.join(u"، "_s);
    return out;
}

QString companyName(const std::shared_ptr<SessionCubit>& session) {
    const auto tenant = session ? session->state().tenant() : nullptr;
    // An empty string when there is no tenant or it has no name.
    return tenant && tenant->name ? *tenant->name : QString();
}

// The cells of a table widget's rows: amounts (kept in the items) as numbers.
QList<TableReport::Row> tableRows(const QTableWidget* table) {
    QList<TableReport::Row> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        TableReport::Row row;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            // Amount cells keep their raw qint64 in UserRole, and it is exported as a number
            // rather than the formatted text.
            if (item && item->data(Qt::UserRole).isValid())
                row.cells.append(item->data(Qt::UserRole).toLongLong());
            else
                row.cells.append(item ? item->text() : QString());
            // A row counts as emphasised when any one of its cells is bold.
            if (item && item->font().bold()) row.emphasised = true;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QStringList headings(const QTableWidget* table) {
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << (table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
    return out;
}

}  // namespace

// nullopt when the filters cannot be turned into a browse request; the callers report that as the
// number-too-large failure, on screen only and without the bloc.
std::optional<MonthReportParams> reportParams(const BrowsFilterPanel& panel, int tenantID) {
    const auto browse = refreshData(panel.filters(), tenantID, 0, 0);
    if (!browse) return std::nullopt;
    return MonthReportParams::fromBrowse(*browse);
}

// ---- Trial balance ----

TrialBalanceScreen::TrialBalanceScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // The title-bar actions are built here; the two export buttons share one handler, which tells
    // the PDF from the sheet by comparing the clicked button with pdf_.
    setLayoutDirection(Qt::RightToLeft);
    actions_ = reportActions(this, show_, sheet_, pdf_);
    connect(show_, &QPushButton::clicked, this, &TrialBalanceScreen::load);
    for (QPushButton* button : {sheet_, pdf_}) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            // Exports only when the host supplied an exporter and a report has loaded.
            if (services_.exportTable && services_.bloc->state().report)
                services_.exportTable(this, tableReport(), button == pdf_, u"trial_balance"_s);
        });
    }

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    outer->addWidget(filterColumn(filters_, level_, true, this));
    auto* right = new QVBoxLayout();
    auto* formRow = new QHBoxLayout();
    formRow->addWidget(new QLabel(t(MonthReportTexts::columns), this));
    form_ = new QComboBox(this);
    for (int f : TrialForms::kForms)
        form_->addItem(QString::number(f) + t(MonthReportTexts::columnsSuffix), f);
    formRow->addWidget(form_);
    formRow->addStretch(1);
    right->addLayout(formRow);
    failure_ = newFailureLabel(this);
    right->addWidget(failure_);
    table_ = reportTable(this);
    table_->installEventFilter(this);
    right->addWidget(table_, 1);
    outer->addLayout(right, 1);

    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
    // activated fires only on a user's pick, so the setCurrentIndex in redraw does not send
    // ChooseTrialForm back to the bloc.
    connect(form_, &QComboBox::activated, this,
            [this](int index) { services_.bloc->add(ChooseTrialForm{form_->itemData(index).toInt()}); });
    services_.bloc->subscribe(
        this, [this](const TrialBalanceState&, const TrialBalanceState& next) { redraw(next); });
    // The first redraw matches the screen to whatever state the bloc already holds.
    redraw(services_.bloc->state());
}

QString TrialBalanceScreen::titleText() {
    return t(MonthReportTexts::trialTitle);
}

int TrialBalanceScreen::tenantID() const {
    return sessionTenant(services_.session);
}

void TrialBalanceScreen::load() {
    auto params = reportParams(*filters_, tenantID());
    if (!params) {
        failure_->setText(t(BrowsAccountsTexts::numberTooLarge));
        failure_->show();
        return;
    }
    // Because this combo has the groups entry, its index is the level to load.
    params->level = level_->currentIndex();  // the first entry is the groups, level 0
    services_.bloc->add(LoadTrialBalance{*params});
}

TableReport TrialBalanceScreen::tableReport() const {
    TableReport report;
    report.title = titleText();
    report.company = companyName(services_.session);
    const auto& state = services_.bloc->state();
    if (state.params)
        report.heading = filterLines(*state.params, levelNames(true).value(state.params->level.value_or(1)));
    report.columns = headings(table_);
    report.weights = {2, 5};
    // Code gets weight 2, name 5 and each amount column 2.5.
    for (int c = 2; c < table_->columnCount(); ++c) report.weights << 2.5;
    // Six amount columns and more do not fit an upright page at thirteen digits.
    report.landscape = table_->columnCount() - 2 >= 6;
    report.rows = tableRows(table_);
    return report;
}

void TrialBalanceScreen::openRow(int row) {
    const auto& state = services_.bloc->state();
    // The total and difference rows lie beyond the report's rows and open nothing.
    if (!state.report || !state.params || row < 0 || row >= state.report->rows.size()) return;
    const auto& line = *state.report->rows[row];
    MonthReportParams params = *state.params;
    // The drill-down drops the level and the empty codes but keeps the dates and voucher filters;
    // a level-0 row is a group and filters by group code, any deeper row by account.
    params.level.reset();
    params.includeEmptyCodes = false;
    if (line.level == 0)
        params.groupCode = line.id;
    else
        params.accountID = line.id;
    if (services_.openLedger) services_.openLedger(params, line.fullCode + u" - "_s + line.fullName);
}

bool TrialBalanceScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter opens the current row, as a double click does, and is consumed.
            openRow(table_->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrialBalanceScreen::redraw(const TrialBalanceState& state) {
    show_->setEnabled(!state.isLoading);
    sheet_->setEnabled(state.report != nullptr);
    pdf_->setEnabled(state.report != nullptr);
    // The combo follows the state's form; an unknown form leaves the combo as it is.
    const int formIndex = form_->findData(state.form);
    if (formIndex >= 0) form_->setCurrentIndex(formIndex);
    failure_->setText(state.failure);
    failure_->setVisible(!state.failure.isEmpty());
    QStringList headings{t(MonthReportTexts::code), t(MonthReportTexts::name)};
    headings << formHeadings(state.form);
    // The table is rebuilt from scratch on each state, headings included, because the form and so
    // the column count may have changed.
    table_->clear();
    table_->setColumnCount(int(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    // Up to eight figures a row: every column as wide as its text, the table
    // scrolls sideways rather than cutting names short.
    if (!state.report) {
        table_->setRowCount(0);
        return;
    }
    const auto& rows = state.report->rows;
    const auto totals = TrialForms::totals(rows, state.form);
    const qint64 difference = TrialForms::difference(totals);
    // One row per report line plus the total, and one more only when debits and credits differ.
    // Example: 10 lines with a difference of 500 give 12 rows.
    table_->setRowCount(int(rows.size()) + 1 + (difference != 0 ? 1 : 0));
    for (int r = 0; r < rows.size(); ++r) {
        const auto& row = *rows[r];
        table_->setItem(r, 0, textItem(row.fullCode));
        // Top-level rows show their short name, deeper rows the full name.
        table_->setItem(r, 1, textItem(row.level <= 1 ? row.name : row.fullName));
        const auto columns = TrialForms::columns(row, state.form);
        for (int c = 0; c < columns.size(); ++c) table_->setItem(r, 2 + c, moneyItem(columns[c]));
    }
    const int foot = int(rows.size());
    table_->setItem(foot, 1, textItem(t(MonthReportTexts::total)));
    for (int c = 0; c < totals.size(); ++c) table_->setItem(foot, 2 + c, moneyItem(totals[c]));
    emphasise(table_, foot);
    if (difference != 0) {
        table_->setItem(foot + 1, 1,
                        textItem(t(MonthReportTexts::unbalancedPrefix) + toCommaSeparated(difference)));
        emphasise(table_, foot + 1, AppColors::error);
        // The difference text spans from the name column across all the amount columns.
        table_->setSpan(foot + 1, 1, 1, table_->columnCount() - 1);
    }
}

// ---- Ledger card ----

LedgerCardScreen::LedgerCardScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    auto* top = new QHBoxLayout();
    // The account picker is built only when the host gives a way to make search holders.
    if (services_.newSearchBloc) {
        KEZSearchSettings settings;
        settings.controller = new KEZSearchController(this);
        settings.labelText = t(MonthReportTexts::account);
        settings.searchKey = u"accountingCode"_s;
        settings.searchRowBuilder = accountSearchRowTexts;
        settings.searchType = SearchType::searchButton;
        settings.returnSelectedValue = [this](const SearchRecord& record) {
            if (const auto account = std::dynamic_pointer_cast<AccountingCode>(record))
                openAccount(account->accountID,
                            account->accountFullCode() + u" - "_s + account->accountFullName());
        };
        picker_ = new KEZSearch(services_.newSearchBloc(), std::move(settings), this);
        top->addWidget(picker_);
    }
    heading_ = new QLabel(this);
    heading_->setFont(appFont(AppSizes::title, QFont::Medium));
    top->addWidget(heading_, 1);
    sheet_ = new QPushButton(materialIcon(u"table_view"_s), t(MonthReportTexts::excel), this);
    pdf_ = new QPushButton(materialIcon(u"print"_s), t(MonthReportTexts::print), this);
    top->addWidget(sheet_);
    top->addWidget(pdf_);
    connect(sheet_, &QPushButton::clicked, this, [this] { exportWhole(false); });
    connect(pdf_, &QPushButton::clicked, this, [this] { exportWhole(true); });
    outer->addLayout(top);
    failure_ = newFailureLabel(this);
    outer->addWidget(failure_);
    table_ = reportTable(this);
    table_->installEventFilter(this);
    using namespace MonthReportTexts;
    const QStringList headings{t(date),  t(voucherNumber), t(voucherType), t(account), t(description),
                               t(debit), t(credit),        t(balance),     t(side)};
    table_->setColumnCount(int(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    // The description column takes the width left over.
    stretchTextColumn(table_, 4);
    outer->addWidget(table_, 1);

    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
    // rangeChanged also triggers the check, because a page that does not fill the view gives no
    // scrolling and so no valueChanged; each new page changes the range and the check runs again.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askForMoreIfAtEnd(); });
    connect(table_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { askForMoreIfAtEnd(); });
    services_.bloc->subscribe(this,
                              [this](const LedgerCardState&, const LedgerCardState& next) { redraw(next); });
    // The first redraw matches the screen to whatever state the bloc already holds.
    redraw(services_.bloc->state());
}

QString LedgerCardScreen::titleText() {
    return t(MonthReportTexts::ledgerTitle);
}

void LedgerCardScreen::openAccount(int accountID, const QString& title) {
    const auto& state = services_.bloc->state();
    MonthReportParams params;
    // The filters of the account already on show are kept; the first account opened starts from a
    // fixed list of voucher types.
    if (state.params) {
        params = *state.params;
    } else {
        params.voucherType = {2, 3, 5, 7};
    }
    params.tenantID = sessionTenant(services_.session);
    params.accountID = accountID;
    // The group is cleared so the card covers the one account only.
    params.groupCode.reset();
    services_.bloc->add(OpenLedgerCard{params, title});
}

TableReport LedgerCardScreen::tableReport() const {
    TableReport report;
    const auto& state = services_.bloc->state();
    report.title = titleText() + u" - "_s + state.title;
    report.company = companyName(services_.session);
    if (state.params) report.heading = filterLines(*state.params, QString());
    report.columns = headings(table_);
    // One weight for each of the nine columns; the card is always printed landscape.
    report.weights = {2.2, 1.4, 1.6, 3, 4, 2.4, 2.4, 2.4, 1.4};
    report.landscape = true;
    report.rows = tableRows(table_);
    return report;
}

void LedgerCardScreen::exportWhole(bool pdf) {
    const auto& state = services_.bloc->state();
    if (!state.params || state.isLoading || !services_.exportTable) return;
    // With pages still to load, the PDF-or-sheet choice is stored and the rest is asked for;
    // redraw writes the file once the last page is in.
    if (state.hasMore()) {
        // Written once the last page is in (see redraw).
        exportWhenComplete_ = pdf;
        services_.bloc->add(LoadWholeLedgerCard{});
        return;
    }
    services_.exportTable(this, tableReport(), pdf, u"ledger_card"_s);
}

void LedgerCardScreen::openRow(int row) {
    // The first row is the opening balance.
    const auto& lines = services_.bloc->state().lines;
    // Example: row 1 is the first line; row 0 (opening) and the totals row, beyond the lines, open
    // nothing.
    const int index = row - 1;
    if (index < 0 || index >= lines.size()) return;
    if (services_.openVoucher) services_.openVoucher(*lines[index]);
}

bool LedgerCardScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openRow(table_->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LedgerCardScreen::askForMoreIfAtEnd() {
    const QScrollBar* bar = table_->verticalScrollBar();
    const auto& state = services_.bloc->state();
    // Asks for the next page within two steps of the bottom, and not while a page is loading, so
    // one scroll does not send the request twice.
    if (state.hasMore() && !state.isLoadingMore && bar->value() >= bar->maximum() - 2)
        services_.bloc->add(LoadMoreLedgerLines{});
}

void LedgerCardScreen::redraw(const LedgerCardState& state) {
    heading_->setText(state.params ? state.title : t(MonthReportTexts::noAccount));
    sheet_->setEnabled(state.params && !state.isLoading);
    pdf_->setEnabled(state.params && !state.isLoading);
    failure_->setText(state.failure);
    failure_->setVisible(!state.failure.isEmpty());
    // Scroll position and selection are saved before the rows are rebuilt, then put back below.
    const int scroll = table_->verticalScrollBar()->value();
    const int selected = table_->currentRow();
    if (!state.params || state.isLoading) {
        table_->setRowCount(0);
        return;
    }
    const bool complete = !state.hasMore();
    // The lines, the opening row, and a totals row once every page is in. Example: 50 lines with
    // more pending give 51 rows; complete, 52.
    const int count = int(state.lines.size()) + 1 + (complete ? 1 : 0);
    table_->setRowCount(count);
    const ReportSums opening = state.opening.value_or(ReportSums{});
    // Shown as a magnitude with its side. Example: debit 300 and credit 500 give -200, shown as
    // 200 on the credit side.
    const qint64 openingBalance = opening.debit - opening.credit;
    table_->setItem(0, 4, textItem(t(MonthReportTexts::openingRow)));
    table_->setItem(0, 7, moneyItem(openingBalance < 0 ? -openingBalance : openingBalance));
    table_->setItem(0, 8, textItem(sideText(openingBalance)));
    emphasise(table_, 0, AppColors::secondaryText);
    for (int i = 0; i < state.lines.size(); ++i) {
        const auto& line = *state.lines[i];
        const int r = i + 1;
        table_->setItem(
            r, 0, textItem(line.voucherDateTime ? toPersianDateReverse(*line.voucherDateTime) : QString()));
        table_->setItem(r, 1, textItem(QString::number(line.voucherNumber)));
        table_->setItem(r, 2, textItem(BrowsAccountsTexts::voucherTypeText(line.voucherType)));
        table_->setItem(r, 3, textItem(line.accountCode + u" "_s + line.accountName));
        table_->setItem(
            r, 4, textItem(line.lineDescription.isEmpty() ? line.voucherDescription : line.lineDescription));
        table_->setItem(r, 5, moneyItem(line.debit));
        table_->setItem(r, 6, moneyItem(line.credit));
        table_->setItem(r, 7, moneyItem(line.balance < 0 ? -line.balance : line.balance));
        table_->setItem(r, 8, textItem(sideText(line.balance)));
    }
    if (complete) {
        const int foot = count - 1;
        const ReportSums totals = state.totals.value_or(ReportSums{});
        // The closing balance is the opening plus the totals' debit minus their credit, shown the
        // same way as the opening.
        const qint64 closing = openingBalance + totals.debit - totals.credit;
        table_->setItem(foot, 4, textItem(t(MonthReportTexts::totalsRow)));
        table_->setItem(foot, 5, moneyItem(totals.debit));
        table_->setItem(foot, 6, moneyItem(totals.credit));
        table_->setItem(foot, 7, moneyItem(closing < 0 ? -closing : closing));
        table_->setItem(foot, 8, textItem(sideText(closing)));
        emphasise(table_, foot);
    }
    // A page more keeps the place the user was reading.
    if (selected >= 0 && selected < count) table_->setCurrentCell(selected, 0);
    table_->verticalScrollBar()->setValue(scroll);
    // Any state that is not loading a page settles a pending export: the flag is cleared even when
    // the load failed or stayed incomplete, so one click writes at most one file.
    if (exportWhenComplete_ && !state.isLoadingMore) {
        const bool pdf = *std::exchange(exportWhenComplete_, std::nullopt);
        if (complete && state.failure.isEmpty() && services_.exportTable)
            services_.exportTable(this, tableReport(), pdf, u"ledger_card"_s);
    }
}

// ---- Profit and loss ----

ProfitLossScreen::ProfitLossScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setLayoutDirection(Qt::RightToLeft);
    actions_ = reportActions(this, show_, sheet_, pdf_);
    connect(show_, &QPushButton::clicked, this, &ProfitLossScreen::load);
    for (QPushButton* button : {sheet_, pdf_}) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (services_.exportTable && services_.bloc->state().report)
                services_.exportTable(this, tableReport(), button == pdf_, u"profit_and_loss"_s);
        });
    }

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    // This filter column has no groups entry, so combo index 0 is level 1.
    outer->addWidget(filterColumn(filters_, level_, false, this));
    auto* right = new QVBoxLayout();
    failure_ = newFailureLabel(this);
    right->addWidget(failure_);
    table_ = reportTable(this);
    const QStringList headings{t(MonthReportTexts::code), t(MonthReportTexts::name),
                               t(MonthReportTexts::amount)};
    table_->setColumnCount(int(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    // The name column takes the width left over.
    stretchTextColumn(table_, 1);
    right->addWidget(table_, 1);
    outer->addLayout(right, 1);
    services_.bloc->subscribe(this,
                              [this](const ProfitLossState&, const ProfitLossState& next) { redraw(next); });
    redraw(services_.bloc->state());
}

QString ProfitLossScreen::titleText() {
    return t(MonthReportTexts::profitLossTitle);
}

void ProfitLossScreen::load() {
    auto params = reportParams(*filters_, sessionTenant(services_.session));
    if (!params) {
        failure_->setText(t(BrowsAccountsTexts::numberTooLarge));
        failure_->show();
        return;
    }
    // The index is shifted by one because this combo has no groups entry.
    params->level = level_->currentIndex() + 1;
    params->includeEmptyCodes = false;
    services_.bloc->add(LoadProfitLoss{*params});
}

TableReport ProfitLossScreen::tableReport() const {
    TableReport report;
    report.title = titleText();
    report.company = companyName(services_.session);
    const auto& state = services_.bloc->state();
    if (state.params)
        report.heading =
            filterLines(*state.params, levelNames(false).value(state.params->level.value_or(1) - 1));
    report.columns = headings(table_);
    report.weights = {2, 6, 3};
    report.rows = tableRows(table_);
    return report;
}

void ProfitLossScreen::redraw(const ProfitLossState& state) {
    show_->setEnabled(!state.isLoading);
    sheet_->setEnabled(state.report != nullptr);
    pdf_->setEnabled(state.report != nullptr);
    failure_->setText(state.failure);
    failure_->setVisible(!state.failure.isEmpty());
    // Rows are appended from an empty table on every state; addRow returns the new row's index for
    // emphasise.
    table_->setRowCount(0);
    if (!state.report) return;
    const auto& report = *state.report;
    auto addRow = [this](const QString& code, const QString& name, std::optional<qint64> amount) {
        const int r = table_->rowCount();
        table_->insertRow(r);
        table_->setItem(r, 0, textItem(code));
        table_->setItem(r, 1, textItem(name));
        // A missing amount gives an empty text cell, and tableRows then exports text there rather
        // than a number.
        table_->setItem(r, 2, amount ? moneyItem(*amount) : textItem(QString()));
        return r;
    };
    struct Section {
        int entityType;
        const char16_t* heading;
        const char16_t* total;
        qint64 sum;
    };
    // Rows whose entityType is 31 go under the income heading and 32 under expense, each section
    // closed by its total; rows of any other type appear in neither.
    for (const Section& section :
         {Section{31, MonthReportTexts::income, MonthReportTexts::incomeTotal, report.income},
          Section{32, MonthReportTexts::expense, MonthReportTexts::expenseTotal, report.expense}}) {
        emphasise(table_, addRow(QString(), t(section.heading), std::nullopt), AppColors::primary);
        for (const auto& row : report.rows) {
            if (row->entityType == section.entityType)
                addRow(row->fullCode, row->level <= 1 ? row->name : row->fullName, row->amount);
        }
        emphasise(table_, addRow(QString(), t(section.total), section.sum));
    }
    // A negative net is a loss in the error colour; zero or more is shown as profit.
    const bool loss = report.net < 0;
    const int net =
        addRow(QString(), t(loss ? MonthReportTexts::netLoss : MonthReportTexts::netProfit), report.net);
    emphasise(table_, net, loss ? AppColors::error : AppColors::success);
}

// ---- The journal and the general ledger books ----

AccountBooksScreen::AccountBooksScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setLayoutDirection(Qt::RightToLeft);
    // Only sheet and PDF actions: this screen writes a file rather than showing a table.
    actions_ = new QWidget(this);
    auto* bar = new QHBoxLayout(actions_);
    bar->setContentsMargins(0, 0, 0, 0);
    sheet_ = barButton(t(MonthReportTexts::excel), u"table_view"_s, actions_);
    pdf_ = barButton(t(MonthReportTexts::print), u"print"_s, actions_);
    bar->addWidget(sheet_);
    bar->addWidget(pdf_);
    connect(sheet_, &QPushButton::clicked, this, [this] { write(false); });
    connect(pdf_, &QPushButton::clicked, this, [this] { write(true); });

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    auto* column = new QWidget(this);
    column->setFixedWidth(250);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    book_ = new QComboBox(column);
    // Each item keeps its AccountBook value as data, which chooseBook and write read back.
    book_->addItem(t(AccountBookTexts::journalTitle), int(AccountBook::journal));
    book_->addItem(t(AccountBookTexts::generalLedgerTitle), int(AccountBook::generalLedger));
    columnLayout->addWidget(book_);
    by_ = new QComboBox(column);
    // Grouping choices of the general ledger; the data string is sent as the params' `by`.
    by_->addItem(t(MonthReportTexts::byVoucher), u"voucher"_s);
    by_->addItem(t(MonthReportTexts::byDay), u"day"_s);
    columnLayout->addWidget(by_);
    filters_ = new BrowsFilterPanel(column);
    columnLayout->addWidget(filters_, 1);
    outer->addWidget(column);

    auto* right = new QVBoxLayout();
    about_ = new QLabel(this);
    about_->setWordWrap(true);
    right->addWidget(about_);
    auto* progressRow = new QHBoxLayout();
    busy_ = new QProgressBar(this);
    // A 0 to 0 range makes the bar move without a known end, as rows are counted but not the
    // total.
    busy_->setRange(0, 0);
    busy_->setMaximumWidth(220);
    progressRow->addWidget(busy_);
    progress_ = new QLabel(this);
    progressRow->addWidget(progress_, 1);
    cancel_ = new QPushButton(t(ReportRunTexts::cancel), this);
    progressRow->addWidget(cancel_);
    right->addLayout(progressRow);
    failure_ = newFailureLabel(this);
    right->addWidget(failure_);
    right->addStretch(1);
    outer->addLayout(right, 1);

    connect(book_, &QComboBox::activated, this,
            [this](int index) { chooseBook(AccountBook(book_->itemData(index).toInt())); });
    connect(cancel_, &QPushButton::clicked, this, [this] { services_.bloc->add(CancelAccountBook{}); });
    services_.bloc->subscribe(
        this, BlocView<AccountBookState>{
                  .redrawWhen = {},
                  .redraw = [this](const AccountBookState& next) { redraw(next); },
                  .notifyWhen =
                      [](const AccountBookState& previous, const AccountBookState& next) {
                          // Notifies only when a new non-empty path appears, so a later state with
                          // the same path does not open the file again.
                          return !next.writtenPath.isEmpty() && next.writtenPath != previous.writtenPath;
                      },
                  .notify =
                      [this](const AccountBookState& next) {
                          const ReportFiles::Opener open =
                              services_.open ? services_.open : ReportFiles::systemOpener();
                          // The host's opener is tried first, else the system one; when it fails,
                          // a notice names the written file and offers its folder.
                          if (!open(next.writtenPath))
                              ReportWrittenNotice::showFor(this, next.writtenPath, services_.openFolder);
                      },
              });
    // Starts on the book the host asked for, then draws the bloc's current state.
    chooseBook(services_.book);
    redraw(services_.bloc->state());
}

QString AccountBooksScreen::titleText() {
    return t(MonthReportTexts::booksTitle);
}

void AccountBooksScreen::chooseBook(AccountBook book) {
    book_->setCurrentIndex(book_->findData(int(book)));
    const bool ledger = book == AccountBook::generalLedger;
    // The grouping choice applies only to the general ledger and is hidden for the journal.
    by_->setVisible(ledger);
    about_->setText(t(ledger ? MonthReportTexts::generalLedgerAbout : MonthReportTexts::journalAbout));
}

void AccountBooksScreen::write(bool pdf) {
    // A second click while a file is being written does nothing.
    if (services_.bloc->state().isWriting) return;
    auto params = reportParams(*filters_, sessionTenant(services_.session));
    if (!params) {
        failure_->setText(t(BrowsAccountsTexts::numberTooLarge));
        failure_->show();
        return;
    }
    const auto book = AccountBook(book_->currentData().toInt());
    // The grouping is sent only for the general ledger, and added to the heading below only there.
    if (book == AccountBook::generalLedger) params->by = by_->currentData().toString();
    AccountBookHead head;
    head.title = book_->currentText();
    head.company = companyName(services_.session);
    head.heading = filterLines(*params, QString());
    if (book == AccountBook::generalLedger)
        head.heading << t(MonthReportTexts::grouping) + t(MonthReportTexts::filterSeparator) +
                            by_->currentText();
    std::shared_ptr<AccountBookSink> sink;
    // The file sink is made here, before any event is sent; when making it throws, the message is
    // shown and nothing reaches the bloc.
    try {
        sink = accountBookFile(book, pdf, head);
    } catch (const std::exception& e) {
        failure_->setText(t(ReportRunTexts::writeFailed) + QString::fromUtf8(e.what()));
        failure_->show();
        return;
    }
    // The sink is moved into the event, so the bloc writes the rows into it.
    services_.bloc->add(WriteAccountBook{book, *params, std::move(sink)});
}

void AccountBooksScreen::redraw(const AccountBookState& state) {
    busy_->setVisible(state.isWriting);
    cancel_->setVisible(state.isWriting);
    // While writing, every control that starts or changes a write is disabled, and only cancel
    // shows.
    sheet_->setEnabled(!state.isWriting);
    pdf_->setEnabled(!state.isWriting);
    book_->setEnabled(!state.isWriting);
    by_->setEnabled(!state.isWriting);
    QString progress;
    // The progress line shows the row count while writing, else the cancelled text, else the
    // written path marked as a left-to-right run inside the right-to-left text.
    if (state.isWriting)
        progress = t(MonthReportTexts::rowsWritten).arg(toCommaSeparated(state.rowsWritten));
    else if (state.cancelled)
        progress = t(ReportRunTexts::cancelled);
    else if (!state.writtenPath.isEmpty())
        progress = t(MonthReportTexts::bookWritten).arg(leftToRightRun(state.writtenPath));
    progress_->setText(progress);
    failure_->setText(state.failure);
    failure_->setVisible(!state.failure.isEmpty());
}
