#pragma once

#include <QFrame>
#include <functional>
#include <memory>

#include "blocs/brows_accounts_tree/account_tree_loader.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

using AccountNodeAction = std::function<void(std::shared_ptr<AccountNode>)>;

// One node of the account tree with its open subtree below it. A tap opens
// or closes it, fetching the level below the first time; a failed fetch is
// shown on the node, and the next tap fetches again.
class LazyAccountTile : public QWidget {
    Q_OBJECT
public:
    LazyAccountTile(std::shared_ptr<AccountNode> node, std::shared_ptr<AccountTreeLoader> loader, int depth,
                    AccountNodeAction onLeafSelected, AccountNodeAction onNodeDoubleTap,
                    QWidget* parent = nullptr);

    const std::shared_ptr<AccountNode>& node() const { return node_; }
    bool isExpanded() const { return expanded_; }
    QString titleText() const;
    QString subtitleText() const;
    QString failure() const { return failure_; }
    // The name of the icon before the title ("chevron_left", "expand_more", ...).
    QString iconName() const { return iconName_; }
    // The tiles of the children on show.
    QList<LazyAccountTile*> childTiles() const;
    QCoro::Task<> tap();
    void doubleTap();
    // The row takes the keys: Up and Down move to the row above or below,
    // the key towards the reading end opens the node and the other closes
    // it, Enter does what a double click does.
    void focusRow();
    bool rowHasFocus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();

    std::shared_ptr<AccountNode> node_;
    std::shared_ptr<AccountTreeLoader> loader_;
    int depth_;
    AccountNodeAction onLeafSelected_;
    AccountNodeAction onNodeDoubleTap_;
    bool expanded_ = false;
    bool childrenBuilt_ = false;
    QString failure_;
    QString iconName_;
    QFrame* row_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QProgressBar* progress_;
    QWidget* children_;
    QVBoxLayout* childrenLayout_;
};
