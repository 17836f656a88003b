#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/orgchart_position.h"

class QTreeWidget;

// Lists the user's roles with their books. Tapping a book chooses the role
// with that book, tapping a role without books chooses the role alone; the
// dialog stays open until the caller closes it or "بستن" is pressed.
class RoleSelector : public QDialog {
    Q_OBJECT
public:
    using Choose = std::function<void(std::shared_ptr<OrgChartPosition> role,
                                      std::shared_ptr<AccountingFiscalYear> book)>;
    RoleSelector(const QList<std::shared_ptr<OrgChartPosition>>& roles, Choose choose,
                 QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }

    // Title and subtitle of a role as the list shows them.
    static QString roleTitle(const OrgChartPosition& role);
    static QString roleSubtitle(const OrgChartPosition& role);

private:
    QTreeWidget* list_;
};
