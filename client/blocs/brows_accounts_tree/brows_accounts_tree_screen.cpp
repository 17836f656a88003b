/*
 * Shows the lazily loaded account tree in a scroll area, and a dialog for choosing an account from
 * it. AccountsLazyTree loads the top level on its first show. While loading it shows a busy bar;
 * on failure it shows the reason with a retry button; otherwise it shows one LazyAccountTile per
 * group. It also answers the tiles' Up and Down keys from the list of rows on show.
 * AccountTreeDialog wraps the tree and turns a double click on an account into that account's id.
 */
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app_style.h"
#include "blocs/brows_accounts_tree/account_tree_texts.h"
#include "components/widgets/dialog_scrim.h"

using namespace Qt::StringLiterals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

AccountsLazyTree::AccountsLazyTree(std::shared_ptr<AccountTreeLoader> loader,
                                   AccountNodeAction onLeafSelected, AccountNodeAction onNodeDoubleTap,
                                   QWidget* parent)
    : QWidget(parent),
      loader_(std::move(loader)),
      onLeafSelected_(std::move(onLeafSelected)),
      onNodeDoubleTap_(std::move(onNodeDoubleTap)) {
    // The tiles inherit this direction, and it decides their chevrons and which arrow key opens a
    // node.
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(200);
    layout->addWidget(progress_, 0, Qt::AlignCenter);
    failureLabel_ = new QLabel(this);
    failureLabel_->setWordWrap(true);
    QPalette palette = failureLabel_->palette();
    palette.setColor(QPalette::WindowText, AppColors::error);
    failureLabel_->setPalette(palette);
    layout->addWidget(failureLabel_, 0, Qt::AlignCenter);
    retry_ = new QPushButton(t(AccountTreeTexts::retry), this);
    // Retry runs the same load again. A failed load added no tiles, so nothing is doubled.
    connect(retry_, &QPushButton::clicked, this, [this] { loadRoots(); });
    layout->addWidget(retry_, 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    // The stretch stays last so the rows pack at the top; loadRoots inserts each tile before it.
    listLayout_->addStretch(1);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);
    failureLabel_->hide();
    retry_->hide();
}

QList<LazyAccountTile*> AccountsLazyTree::rootTiles() const {
    return list_->findChildren<LazyAccountTile*>(Qt::FindDirectChildrenOnly);
}

QList<LazyAccountTile*> AccountsLazyTree::shownTiles() const {
    QList<LazyAccountTile*> shown;
    // A named std::function lets the lambda call itself. Rows come depth first, each open tile
    // followed by its children, which is the order on screen.
    std::function<void(LazyAccountTile*)> add = [&](LazyAccountTile* tile) {
        shown.append(tile);
        if (tile->isExpanded())
            for (LazyAccountTile* child : tile->childTiles()) add(child);
    };
    for (LazyAccountTile* root : rootTiles()) add(root);
    return shown;
}

void AccountsLazyTree::focusNeighbour(LazyAccountTile* from, int step) {
    const QList<LazyAccountTile*> shown = shownTiles();
    const qsizetype at = shown.indexOf(from);
    // A tile that is not among the rows on show is ignored.
    if (at < 0) return;
    // Clamping holds focus at the ends. Up on the first row gives 0 - 1, which clamps to 0; Down
    // on the last row stays on the last row.
    const qsizetype next = std::clamp<qsizetype>(at + step, 0, shown.size() - 1);
    shown[next]->focusRow();
    if (auto* scroll = findChild<QScrollArea*>()) scroll->ensureWidgetVisible(shown[next], 0, 20);
}

void AccountsLazyTree::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads; later shows keep what is already there.
    if (started_) return;
    started_ = true;
    loadRoots();
}

QCoro::Task<> AccountsLazyTree::loadRoots() {
    loading_ = true;
    failure_.clear();
    progress_->show();
    failureLabel_->hide();
    retry_->hide();
    QPointer<AccountsLazyTree> self(this);
    // The loader is copied so it outlives the wait even if the tree is deleted. self tells whether
    // the tree still exists afterwards.
    const auto loader = loader_;
    const auto result = co_await loader->loadRoots();
    if (!self) co_return;
    loading_ = false;
    progress_->hide();
    failure_ = result.failure;
    if (!failure_.isEmpty()) {
        // The failure stays on the tree with a way to ask again.
        failureLabel_->setText(t(AccountTreeTexts::failedPrefix) + failure_);
        failureLabel_->show();
        retry_->show();
        co_return;
    }
    // Each tile goes before the trailing stretch. With only the stretch present, count() - 1 is 0,
    // and each later tile lands after the one before it.
    for (const auto& node : result.nodes)
        listLayout_->insertWidget(
            listLayout_->count() - 1,
            new LazyAccountTile(node, loader_, 0, onLeafSelected_, onNodeDoubleTap_, list_));
    // The keys work at once: the first row takes the focus.
    if (!rootTiles().isEmpty()) rootTiles().first()->focusRow();
}

AccountTreeDialog::AccountTreeDialog(std::shared_ptr<AccountTreeLoader> loader,
                                     std::function<void(int accountID)> onAccount, QWidget* parent)
    : QDialog(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(t(AccountTreeTexts::title));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(t(AccountTreeTexts::title), this);
    title->setFont(appFont(AppSizes::title, QFont::Bold));
    bar->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setIcon(materialIcon(u"clear"_s));
    close->setToolTip(t(AccountTreeTexts::close));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    layout->addLayout(bar);
    // Single taps on leaves have no action here; only a double click or Enter picks an account.
    tree_ = new AccountsLazyTree(
        std::move(loader), {},
        [this, onAccount = std::move(onAccount)](std::shared_ptr<AccountNode> node) {
            if (!node->nodeType) return;  // a group is not an account
            const int accountID = node->nodeCode;
            // The dialog is accepted before the id is reported.
            accept();
            if (onAccount) onAccount(accountID);
        },
        this);
    layout->addWidget(tree_, 1);
    // Over the window, centred, with the screen underneath dimmed.
    DialogScrim::attach(this);
}

void AccountTreeDialog::showEvent(QShowEvent* event) {
    // Placed over its window before the base class handles the show.
    DialogScrim::centreOverWindow(this, 0.9, QSize(320, 240));
    QDialog::showEvent(event);
}
