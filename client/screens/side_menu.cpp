#include "screens/side_menu.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "app_style.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int entryRole = Qt::UserRole + 1;        // index into the shown entries
constexpr int highlightedRole = Qt::UserRole + 2;  // drawn highlighted

// The menu's tree. The highlight spans the whole row, the indentation and
// branch area too, not only the cell of the text. Enter chooses the current
// row as a click would; Escape is left to the drawer, which closes.
class MenuTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem*)> chosen;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() && chosen) {
            chosen(currentItem());
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        if (index.data(highlightedRole).toBool())
            painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()),
                              AppColors::highlight);
        QTreeWidget::drawRow(painter, option, index);
    }
};

// The same picture whether a group is open or closed: an item view asks an
// open group for the icon's "on" state.
QIcon sameWhenOpen(const QIcon& icon, int size) {
    QIcon out;
    const QPixmap pixmap = icon.pixmap(size, size);
    out.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    out.addPixmap(pixmap, QIcon::Normal, QIcon::On);
    return out;
}
}  // namespace

SideMenu::SideMenu(QWidget* parent) : QWidget(parent), tree_(new MenuTree(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(tree_);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(u"sideMenu"_s);
    setStyleSheet(u"#sideMenu { background: %1; border-left: 1px solid %2; }"_s.arg(
        AppColors::surface.name(), AppColors::divider.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel(QString::fromUtf16(ShellTexts::menuHeader), this);
    header->setObjectName(u"menuHeader"_s);
    header->setFont(appFont(AppSizes::title, QFont::DemiBold));
    header->setStyleSheet(u"#menuHeader { background: %1; color: %2; padding: 18px 16px; }"_s.arg(
        AppColors::primary.name(), AppColors::onPrimary.name()));
    layout->addWidget(header);
    tree_->setHeaderHidden(true);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setIconSize(QSize(22, 22));
    tree_->setIndentation(18);
    tree_->setFont(appFont(AppSizes::body + 1));
    tree_->setFocusPolicy(Qt::StrongFocus);
    // The row the arrows are on: a pale ground and a frame, the text and
    // icon as drawn elsewhere (the chosen entry keeps its own highlight).
    tree_->setStyleSheet(
        u"QTreeWidget::item { padding: 7px 4px; }"
        "QTreeWidget::item:selected { background: %1; color: %2; border: 1px solid %3; }"_s.arg(
            AppColors::primaryPale.name(), AppColors::text.name(), AppColors::primary.name()));
    layout->addWidget(tree_);
    const auto choose = [this](QTreeWidgetItem* item) {
        const int index = item->data(0, entryRole).toInt();
        if (item->childCount() > 0) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        const int group = item->parent() ? item->parent()->data(0, entryRole).toInt() : -1;
        std::optional<MenuItem> entry;
        if (group >= 0 && group < entries_.size()) {
            const auto& children = entries_[group].children;
            if (index >= 0 && index < children.size()) entry = children[index];
        } else if (index >= 0 && index < entries_.size()) {
            entry = entries_[index];
        }
        // A tap usually redraws this menu (setEntries clears the tree), so it
        // is handed on after the tree has finished with the click, as a copy.
        if (entry) QTimer::singleShot(0, this, [this, tappedEntry = *entry] { emit tapped(tappedEntry); });
    };
    connect(tree_, &QTreeWidget::itemClicked, this, choose);
    static_cast<MenuTree*>(tree_)->chosen = choose;
}

void SideMenu::setEntries(const QList<MenuItem>& entries, const QString& selectedKey) {
    entries_ = entries;
    tree_->clear();
    for (int i = 0; i < entries.size(); ++i) {
        const MenuItem& entry = entries[i];
        auto* item = new QTreeWidgetItem(tree_, QStringList{entry.label});
        item->setData(0, entryRole, i);
        item->setIcon(0, sameWhenOpen(entry.icon(AppColors::primary), 22));
        const bool highlighted = entry.keys().contains(selectedKey);
        item->setData(0, highlightedRole, highlighted);
        for (int j = 0; j < entry.children.size(); ++j) {
            const MenuItem& child = entry.children[j];
            auto* childItem = new QTreeWidgetItem(item, QStringList{child.label});
            childItem->setData(0, entryRole, j);
            childItem->setIcon(0, child.icon(AppColors::secondaryText));
            const bool childHighlighted = child.key == selectedKey;
            childItem->setData(0, highlightedRole, childHighlighted);
        }
        if (highlighted && entry.isGroup()) item->setExpanded(true);
    }
    // The arrows start from the screen on show.
    QTreeWidgetItem* current = tree_->topLevelItemCount() ? tree_->topLevelItem(0) : nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, highlightedRole).toBool()) current = *it;
    if (current) tree_->setCurrentItem(current);
}

void SideMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

QStringList SideMenu::labels() const {
    QStringList labels;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) labels.append((*it)->text(0));
    return labels;
}

QStringList SideMenu::highlighted() const {
    QStringList labels;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, highlightedRole).toBool()) labels.append((*it)->text(0));
    return labels;
}
