#include "screens/side_menu.h"

#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "app_style.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int entryRole = Qt::UserRole + 1;        // index into the shown entries
constexpr int highlightedRole = Qt::UserRole + 2;  // drawn highlighted
}  // namespace

SideMenu::SideMenu(QWidget* parent) : QWidget(parent), tree_(new QTreeWidget(this)) {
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
    tree_->setFocusPolicy(Qt::NoFocus);
    tree_->setStyleSheet(u"QTreeWidget::item { padding: 7px 4px; }"_s);
    layout->addWidget(tree_);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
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
    });
}

void SideMenu::setEntries(const QList<MenuItem>& entries, const QString& selectedKey) {
    entries_ = entries;
    tree_->clear();
    for (int i = 0; i < entries.size(); ++i) {
        const MenuItem& entry = entries[i];
        auto* item = new QTreeWidgetItem(tree_, QStringList{entry.label});
        item->setData(0, entryRole, i);
        item->setIcon(0, entry.icon(AppColors::primary));
        const bool highlighted = entry.keys().contains(selectedKey);
        if (highlighted) item->setBackground(0, AppColors::highlight);
        item->setData(0, highlightedRole, highlighted);
        for (int j = 0; j < entry.children.size(); ++j) {
            const MenuItem& child = entry.children[j];
            auto* childItem = new QTreeWidgetItem(item, QStringList{child.label});
            childItem->setData(0, entryRole, j);
            childItem->setIcon(0, child.icon(AppColors::secondaryText));
            const bool childHighlighted = child.key == selectedKey;
            if (childHighlighted) childItem->setBackground(0, AppColors::highlight);
            childItem->setData(0, highlightedRole, childHighlighted);
        }
        if (highlighted && entry.isGroup()) item->setExpanded(true);
    }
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
