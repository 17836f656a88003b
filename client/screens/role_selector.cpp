/*
 * Builds a dialog that lists roles as a tree, with each role row on top and its books underneath.
 * Every clickable row is recorded in a shared map from the tree item to a role-and-book pair. A
 * click looks that item up and passes the pair to the caller's callback. roleTitle and
 * roleSubtitle form the two-line caption of each role row.
 */
#include "screens/role_selector.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/session/session_cubit.h"
#include "datamodel/department.h"
#include "datamodel/person.h"
#include "screens/shell_texts.h"

using namespace Qt::StringLiterals;

// A missing position name or department becomes empty text, so a position named "Clerk" with no
// department reads "Clerk - ".
QString RoleSelector::roleTitle(const OrgChartPosition& role) {
    const QString department =
        role.department ? role.department->departmentName.value_or(QString()) : QString();
    return role.positionName.value_or(QString()) + u" - "_s + department;
}

QString RoleSelector::roleSubtitle(const OrgChartPosition& role) {
    // With no department, or no person on it, the subtitle is a single space rather than a name.
    if (!role.department || !role.department->person) return u" "_s;
    const Person& person = *role.department->person;
    return person.personFirstName.value_or(QString()) + u" "_s + person.personName.value_or(QString());
}

RoleSelector::RoleSelector(const QList<std::shared_ptr<OrgChartPosition>>& roles, Choose choose,
                           QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString::fromUtf16(ShellTexts::roleDialogTitle));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromUtf16(ShellTexts::roleDialogTitle), this);
    title->setFont(appFont(14, QFont::DemiBold));
    layout->addWidget(title);
    list_->setObjectName(u"roles"_s);
    list_->setHeaderHidden(true);
    list_->setFixedSize(350, 400);
    layout->addWidget(list_);

    // What each item chooses.
    struct Choice {
        std::shared_ptr<OrgChartPosition> role;
        std::shared_ptr<AccountingFiscalYear> book;
    };
    // The map is held by a shared_ptr so that the click lambda's copy keeps it alive for as long
    // as the connection exists. Items are looked up by pointer identity.
    auto choices = std::make_shared<QHash<QTreeWidgetItem*, Choice>>();
    for (const auto& role : roles) {
        // Null roles are skipped, and so are null books further down.
        if (!role) continue;
        const auto books = booksOfRole(role.get());
        const QString caption = roleTitle(*role) + u"\n"_s + roleSubtitle(*role);
        // A role with books becomes an expanded parent row, and only its book rows are placed in
        // the map. Clicking the parent row finds nothing in the map and does nothing.
        if (!books.isEmpty()) {
            auto* item = new QTreeWidgetItem(list_, QStringList{caption});
            for (const auto& book : books) {
                if (!book) continue;
                auto* child = new QTreeWidgetItem(item, QStringList{book->name});
                child->setIcon(0, materialIcon(u"book"_s, AppColors::primary));
                choices->insert(child, Choice{role, book});
            }
            item->setExpanded(true);
        } else if (role->department && role->department->person) {
            auto* item = new QTreeWidgetItem(list_, QStringList{caption});
            choices->insert(item, Choice{role, nullptr});
        }
    }
    connect(list_, &QTreeWidget::itemClicked, this,
            [choices, choose = std::move(choose)](QTreeWidgetItem* item) {
                const auto choice = choices->constFind(item);
                // Clicks on rows that are not in the map, or with an empty callback, are ignored.
                // The dialog does not close itself after a choice.
                if (choice != choices->constEnd() && choose) choose(choice->role, choice->book);
            });
    auto* close = new QPushButton(QString::fromUtf16(ShellTexts::close), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignLeft);
}
