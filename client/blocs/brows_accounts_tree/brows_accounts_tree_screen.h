#pragma once

#include <QDialog>
#include <QWidget>

#include "blocs/brows_accounts_tree/account_tree_tile.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// One tenant's chart (the loader's tenant and book) as a tree of groups and accounts with their sums for a
// book: the groups load when it is first shown, each level when opened.
class AccountsLazyTree : public QWidget {
    Q_OBJECT
public:
    AccountsLazyTree(std::shared_ptr<AccountTreeLoader> loader, AccountNodeAction onLeafSelected = {},
                     AccountNodeAction onNodeDoubleTap = {}, QWidget* parent = nullptr);

    bool isLoading() const { return loading_; }
    QString failure() const { return failure_; }
    QList<LazyAccountTile*> rootTiles() const;
    QPushButton* retryButton() const { return retry_; }
    // The rows on show, top to bottom (open nodes with their children).
    QList<LazyAccountTile*> shownTiles() const;
    // Moves the keyboard focus `step` rows down (up when negative) from `from`.
    void focusNeighbour(LazyAccountTile* from, int step);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> loadRoots();

    std::shared_ptr<AccountTreeLoader> loader_;
    AccountNodeAction onLeafSelected_;
    AccountNodeAction onNodeDoubleTap_;
    bool started_ = false;
    bool loading_ = true;
    QString failure_;
    QProgressBar* progress_;
    QLabel* failureLabel_;
    QPushButton* retry_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
};

// The account tree in a dialog with its title and a close button, nine
// tenths of its window, centred over it with the window dimmed. A double
// click on an account closes it and reports the account's id.
class AccountTreeDialog : public QDialog {
    Q_OBJECT
public:
    AccountTreeDialog(std::shared_ptr<AccountTreeLoader> loader, std::function<void(int accountID)> onAccount,
                      QWidget* parent = nullptr);

    AccountsLazyTree* tree() const { return tree_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AccountsLazyTree* tree_;
};
