#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "datamodel/dashboard.h"

class KEZSearch;
class KEZSearchBloc;
class KEZSearchController;
class QLabel;
class QPushButton;

// The company's choice of the dashboard's accounts: one account picker each
// for the cash and bank, the receivables and the payables, filled with the
// choice on show. Save hands the choice to the screen, which closes the
// dialog once it is stored and keeps it open with the reason when not.
class DashboardAccountsDialog : public QDialog {
    Q_OBJECT
public:
    struct Settings {
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        int tenantID = 0;
        QList<std::shared_ptr<DashboardAccount>> chosen;
        std::function<void(DashboardAccountsChoice)> save;
    };
    explicit DashboardAccountsDialog(Settings settings, QWidget* parent = nullptr);

    // The kinds in order: "cash", "receivable", "payable".
    static const QStringList& kinds();
    const QList<KEZSearchController*>& controllers() const { return controllers_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* failureLabel() const { return failure_; }
    DashboardAccountsChoice choice() const;
    void showFailure(const QString& failure);

private:
    int tenantID_ = 0;
    QList<KEZSearchController*> controllers_;
    QPushButton* save_;
    QLabel* failure_;
};
