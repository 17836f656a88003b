#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/brows_accounts/brows_accounts_bloc.h"

class AccountTreeLoader;
class AccountsLazyTree;
class AccountingCodeBrowsTable;
class BrowsFilterPanel;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class SessionCubit;
class TablePagingController;

// The account browse screen: the filters, the top-level accounts with their
// sums, and the child accounts of the selected one below them; the account
// tree of the book in a dialog.
class BrowsAccountsScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<BrowsAccountsBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        // Opens the account tree of the tenant and book over the screen.
        std::function<void(QWidget* over, int tenantID, int fiscalYearID)> openTree;
        // Opens an account's ledger card with the filters of the list on show.
        std::function<void(const AccountBrowsPayloadParams& filters, int accountID, const QString& title)>
            openLedger;
    };

    explicit BrowsAccountsScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    // The two buttons the main layout's title bar carries for this screen.
    QWidget* titleActions() const { return actions_; }
    // The settings dialog of the main layout: its content and title.
    static std::pair<QWidget*, QString> _createSettings();

    BrowsFilterPanel* filterPanel() const { return filters_; }
    AccountingCodeBrowsTable* masterTable() const { return master_; }
    AccountingCodeBrowsTable* slaveTable() const { return slave_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* treeButton() const { return tree_; }
    QPushButton* ledgerButton() const { return ledger_; }
    // The ledger card of the chosen detail row, else of the chosen top row.
    void openLedger();
    QLabel* tenantLabel() const { return tenant_; }
    QLabel* noteLabel() const { return note_; }
    // What stands in a table's place: 0 the table, 1 progress, 2 the failure.
    int masterPage() const;
    int slavePage() const;
    bool slaveShown() const;
    QString masterFailureText() const;
    QString slaveFailureText() const;
    QPushButton* masterRetryButton() const { return masterRetry_; }
    QPushButton* slaveRetryButton() const { return slaveRetry_; }
    QString totalDebitText() const;
    QString totalCreditText() const;

    void onMasterRowSelected(const std::shared_ptr<AccountBrows>& row, int tenantID, int level);
    void onMasterRowDoubleTap(int tenantID);
    // Loads the master list with the filters as they are now.
    void showMaster(int masterCode = -1);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _createForm(const BrowsAccountsState& state);
    void redrawTenant();
    int tenantID() const;
    int fiscalYearID() const;

    Services services_;
    std::shared_ptr<BrowsAccountsBloc> bloc_;
    bool started_ = false;
    std::shared_ptr<AccountBrows> selectedMaster_;
    std::shared_ptr<AccountBrows> selectedSlave_;
    QPushButton* ledger_ = nullptr;
    QWidget* actions_;
    QPushButton* show_;
    QPushButton* tree_;
    QLabel* tenant_;
    QLabel* note_;
    BrowsFilterPanel* filters_;
    TablePagingController* _pagingCtrlMasterTable;
    TablePagingController* _pagingCtrlSlaveTable;
    QStackedWidget* masterStack_;
    QStackedWidget* slaveStack_;
    AccountingCodeBrowsTable* master_;
    AccountingCodeBrowsTable* slave_;
    QLabel* masterFailure_;
    QLabel* slaveFailure_;
    QPushButton* masterRetry_;
    QPushButton* slaveRetry_;
    QLabel* sumDebit_;
    QLabel* sumCredit_;
};

// The account tree of the book with the same sums, in a dialog with its
// title and a close button. Choosing an account only notes it in the log.
class BrowsAccountsTreeDialog : public QDialog {
    Q_OBJECT
public:
    BrowsAccountsTreeDialog(std::shared_ptr<AccountTreeLoader> loader, QWidget* parent = nullptr);
    AccountsLazyTree* tree() const { return tree_; }

private:
    AccountsLazyTree* tree_;
};
