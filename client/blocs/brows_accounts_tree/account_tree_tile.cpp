/*
 * Draws one account-tree node as a clickable row, with a container for its child rows below it. A
 * tap fetches the level below through the shared AccountTreeLoader the first time, then opens or
 * closes the container. redraw rebuilds the icon, texts, colours, indicator and the one-time child
 * build from the node and the tile's own flags. Keys and clicks reach the tile through
 * eventFilter, which hands Up and Down to the enclosing AccountsLazyTree.
 */
#include "blocs/brows_accounts_tree/account_tree_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/brows_accounts_tree/account_tree_texts.h"
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

LazyAccountTile::LazyAccountTile(std::shared_ptr<AccountNode> node, std::shared_ptr<AccountTreeLoader> loader,
                                 int depth, AccountNodeAction onLeafSelected,
                                 AccountNodeAction onNodeDoubleTap, QWidget* parent)
    : QWidget(parent),
      node_(std::move(node)),
      loader_(std::move(loader)),
      depth_(depth),
      onLeafSelected_(std::move(onLeafSelected)),
      onNodeDoubleTap_(std::move(onNodeDoubleTap)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    row_ = new QFrame(this);
    row_->setCursor(Qt::PointingHandCursor);
    row_->setObjectName(u"treeRow"_s);
    row_->setFocusPolicy(Qt::StrongFocus);
    row_->setStyleSheet(u"#treeRow:focus { background: %1; }"_s.arg(AppColors::highlight.name()));
    row_->installEventFilter(this);
    auto* rowLayout = new QHBoxLayout(row_);
    // The indent is on the left whatever the direction of the text.
    if (layoutDirection() == Qt::RightToLeft)
        rowLayout->setContentsMargins(4, 4, 4 + depth_ * 16, 4);
    else
        rowLayout->setContentsMargins(4 + depth_ * 16, 4, 4, 4);
    icon_ = new QLabel(row_);
    icon_->setFixedSize(20, 20);
    rowLayout->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    title_ = new QLabel(row_);
    subtitle_ = new QLabel(row_);
    subtitle_->setFont(appFont(AppSizes::small));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    rowLayout->addLayout(texts, 1);
    progress_ = new QProgressBar(row_);
    // A range of 0 to 0 makes the bar an endless busy indicator. redraw shows it only while the
    // node's children load.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(16, 16);
    rowLayout->addWidget(progress_);
    layout->addWidget(row_);
    children_ = new QWidget(this);
    childrenLayout_ = new QVBoxLayout(children_);
    childrenLayout_->setContentsMargins(0, 0, 0, 0);
    childrenLayout_->setSpacing(0);
    layout->addWidget(children_);
    redraw();
}

QString LazyAccountTile::titleText() const {
    return node_->nodeLevelName() + u" - "_s + node_->accountCode + u" - "_s + node_->accountName +
           t(AccountTreeTexts::debit) + toCommaSeparated(node_->sumDebit.value_or(0)) +
           t(AccountTreeTexts::credit) + toCommaSeparated(node_->sumCredit.value_or(0));
}

QString LazyAccountTile::subtitleText() const {
    if (!failure_.isEmpty()) return t(AccountTreeTexts::failedPrefix) + failure_;
    return t(AccountTreeTexts::remainedDebit) + toCommaSeparated(node_->remainedDebit()) +
           t(AccountTreeTexts::remainedCredit) + toCommaSeparated(node_->remainedCredit()) + u' ' +
           node_->accountDescription.value_or(QString());
}

QList<LazyAccountTile*> LazyAccountTile::childTiles() const {
    // Only direct children of the container are returned. Grandchildren sit in the child tiles'
    // own containers and are left out.
    return children_->findChildren<LazyAccountTile*>(Qt::FindDirectChildrenOnly);
}

void LazyAccountTile::redraw() {
    // A closed node points where its text reads on: left in a right-to-left tree.
    QString icon = layoutDirection() == Qt::RightToLeft ? u"chevron_left"_s : u"chevron_right"_s;
    if (!node_->hasChild)  // nothing below: never fetched, shown as a leaf at once
        icon = u"account_tree"_s;
    else if (node_->children && expanded_)
        icon = u"expand_more"_s;
    iconName_ = icon;
    icon_->setPixmap(
        materialIcon(icon, failure_.isEmpty() ? AppColors::secondaryText : AppColors::error).pixmap(20, 20));
    title_->setText(titleText());
    subtitle_->setText(subtitleText());
    QPalette palette = subtitle_->palette();
    palette.setColor(QPalette::WindowText, failure_.isEmpty() ? AppColors::secondaryText : AppColors::error);
    subtitle_->setPalette(palette);
    progress_->setVisible(node_->isLoadingChildren);
    // Child tiles are made once, on the first redraw that finds the node open with its level
    // loaded. Later taps only show or hide the container, so opened subtrees keep their own state.
    if (expanded_ && node_->children && !childrenBuilt_) {
        childrenBuilt_ = true;
        for (const auto& child : *node_->children)
            childrenLayout_->addWidget(new LazyAccountTile(child, loader_, depth_ + 1, onLeafSelected_,
                                                           onNodeDoubleTap_, children_));
    }
    children_->setVisible(expanded_);
}

QCoro::Task<> LazyAccountTile::tap() {
    // A second tap during the fetch is dropped rather than starting another fetch.
    if (node_->isLoadingChildren) co_return;  // the first tap's fetch still runs
    if (!node_->children) {
        // The widget may be deleted during the wait, and self notices that. The local copies of
        // node and loader keep both alive until the fetch ends.
        QPointer<LazyAccountTile> self(this);
        const auto node = node_;
        const auto loader = loader_;
        failure_.clear();
        // The call runs up to its first wait before returning. The node's loading flag is
        // therefore already set when redraw shows the indicator.
        auto pending = loader->loadChildren(node);
        redraw();  // the small indicator while the level comes
        const QString failure = co_await std::move(pending);
        if (!self) co_return;
        failure_ = failure;
        // On failure the tile stays closed with the reason shown. Children stay unset, so the next
        // tap fetches again.
        if (!failure_.isEmpty()) {
            redraw();
            co_return;
        }
    }
    expanded_ = !expanded_;
    redraw();
    // Children are set here, fetched now or earlier. An empty level makes the node a leaf, and it
    // is reported on every tap, whether that tap opens or closes it.
    if (onLeafSelected_ && node_->children->isEmpty()) onLeafSelected_(node_);
}

void LazyAccountTile::doubleTap() {
    if (onNodeDoubleTap_) onNodeDoubleTap_(node_);
}

void LazyAccountTile::focusRow() {
    row_->setFocus(Qt::OtherFocusReason);
}

bool LazyAccountTile::rowHasFocus() const {
    return row_->hasFocus();
}

bool LazyAccountTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        switch (key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Walks up the parents to the tree that owns the rows, because moving focus needs
                // the whole list of rows on show.
                for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
                    if (auto* tree = qobject_cast<AccountsLazyTree*>(up)) {
                        tree->focusNeighbour(this, key == Qt::Key_Down ? 1 : -1);
                        break;
                    }
                }
                return true;
            case Qt::Key_Left:
            case Qt::Key_Right: {
                // In a right-to-left tree Left opens and Right closes; left to right, Right opens.
                // A tap is made only when the node has children and is not already in the wanted
                // state.
                const bool open = (key == Qt::Key_Left) == rightToLeft;
                if (node_->hasChild && open != expanded_) tap();
                return true;
            }
            case Qt::Key_Return:
            case Qt::Key_Enter:
                doubleTap();
                return true;
            default:
                break;
        }
    }
    // A click toggles the node on release; a double click goes to the double-tap action.
    if (watched == row_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            tap();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            doubleTap();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
