#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/month_reports/month_reports_bloc.h"
#include "reports/account_book_files.h"
#include "reports/report_files.h"
#include "reports/report_written_notice.h"
#include "reports/table_report.h"

class BrowsFilterPanel;
class KEZSearch;
class KEZSearchBloc;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class SessionCubit;

// Writes a report's table to a file ("اکسل": a worksheet, "چاپ": a PDF) and
// opens it; `stem` names the file.
using ExportTable = std::function<void(QWidget* over, TableReport report, bool pdf, const QString& stem)>;

// The filters of the account review as a report request of the session's
// tenant; none when a voucher number does not fit.
std::optional<MonthReportParams> reportParams(const BrowsFilterPanel& panel, int tenantID);

// The trial balance of one level in the column form the user chose, with the
// totals at the foot and, when they do not balance, a red row naming the
// difference. Double-click or Enter on a row opens its ledger card with the
// same filters.
class TrialBalanceScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<TrialBalanceBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        // Opens the ledger card of an account (or a group) for these filters.
        std::function<void(const MonthReportParams& params, const QString& title)> openLedger;
        ExportTable exportTable;
    };
    explicit TrialBalanceScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    QWidget* titleActions() const { return actions_; }
    BrowsFilterPanel* filterPanel() const { return filters_; }
    QComboBox* levelBox() const { return level_; }
    QComboBox* formBox() const { return form_; }
    QTableWidget* table() const { return table_; }
    QPushButton* showButton() const { return show_; }
    QLabel* failureLabel() const { return failure_; }
    QPushButton* sheetButton() const { return sheet_; }
    QPushButton* pdfButton() const { return pdf_; }
    // Reads the report for the filters on show.
    void load();
    // The table on show as a report file has it; empty rows before a load.
    TableReport tableReport() const;
    // Opens the ledger card of the table's row (not of the totals).
    void openRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw(const TrialBalanceState& state);
    int tenantID() const;

    Services services_;
    QWidget* actions_;
    QPushButton* show_;
    QPushButton* sheet_;
    QPushButton* pdf_;
    BrowsFilterPanel* filters_;
    QComboBox* level_;
    QComboBox* form_;
    QTableWidget* table_;
    QLabel* failure_;
};

// The ledger card: the opening balance, every counted line with its running
// balance and side, and the totals; more lines are read as the list scrolls.
class LedgerCardScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<LedgerCardBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        // Opens a line's voucher on the voucher screen.
        std::function<void(const LedgerLine& line)> openVoucher;
        ExportTable exportTable;
    };
    explicit LedgerCardScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    QTableWidget* table() const { return table_; }
    QLabel* headingLabel() const { return heading_; }
    QLabel* failureLabel() const { return failure_; }
    KEZSearch* accountPicker() const { return picker_; }
    QPushButton* sheetButton() const { return sheet_; }
    QPushButton* pdfButton() const { return pdf_; }
    TableReport tableReport() const;
    // The card of an account for the filters of the card on show (the whole
    // book when none is on show).
    void openAccount(int accountID, const QString& title);
    void openRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw(const LedgerCardState& state);
    void askForMoreIfAtEnd();
    // Every page first, then the file.
    void exportWhole(bool pdf);

    Services services_;
    QPushButton* sheet_;
    QPushButton* pdf_;
    std::optional<bool> exportWhenComplete_;
    KEZSearch* picker_ = nullptr;
    QLabel* heading_;
    QLabel* failure_;
    QTableWidget* table_;
};

// The profit and loss statement: the revenue then the expense accounts of a
// level, each section totalled, and the net profit or loss.
class ProfitLossScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<ProfitLossBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        ExportTable exportTable;
    };
    explicit ProfitLossScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    QWidget* titleActions() const { return actions_; }
    BrowsFilterPanel* filterPanel() const { return filters_; }
    QComboBox* levelBox() const { return level_; }
    QTableWidget* table() const { return table_; }
    QPushButton* showButton() const { return show_; }
    QLabel* failureLabel() const { return failure_; }
    QPushButton* sheetButton() const { return sheet_; }
    QPushButton* pdfButton() const { return pdf_; }
    void load();
    TableReport tableReport() const;

private:
    void redraw(const ProfitLossState& state);

    Services services_;
    QWidget* actions_;
    QPushButton* show_;
    QPushButton* sheet_;
    QPushButton* pdf_;
    BrowsFilterPanel* filters_;
    QComboBox* level_;
    QTableWidget* table_;
    QLabel* failure_;
};

// The journal and the general ledger books of a range: the filters of the
// account review, the book and (for the general ledger) whether movements are
// summed by day or by voucher; "چاپ" and "اکسل" write the whole book a page at
// a time with the rows written so far on show and a button that stops it.
class AccountBooksScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AccountBookBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        AccountBook book = AccountBook::journal;  // the book shown first
        // Opens a written file; the system's viewer when empty.
        ReportFiles::Opener open;
        // Where "باز کردن پوشه" of the written notice goes; the system's when empty.
        ReportWrittenNotice::FolderOpener openFolder;
    };
    explicit AccountBooksScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    QWidget* titleActions() const { return actions_; }
    BrowsFilterPanel* filterPanel() const { return filters_; }
    QComboBox* bookBox() const { return book_; }
    QComboBox* byBox() const { return by_; }
    QPushButton* sheetButton() const { return sheet_; }
    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* progressLabel() const { return progress_; }
    QLabel* failureLabel() const { return failure_; }
    // Writes the chosen book for the filters on show.
    void write(bool pdf);

private:
    void redraw(const AccountBookState& state);
    void chooseBook(AccountBook book);

    Services services_;
    QWidget* actions_;
    QPushButton* sheet_;
    QPushButton* pdf_;
    BrowsFilterPanel* filters_;
    QComboBox* book_;
    QComboBox* by_;
    QLabel* about_;
    QProgressBar* busy_;
    QLabel* progress_;
    QPushButton* cancel_;
    QLabel* failure_;
};
