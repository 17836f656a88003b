#pragma once

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "blocs/dashboard/dashboard_accounts_dialog.h"
#include "blocs/dashboard/dashboard_bloc.h"
class KEZSearchBloc;
class MonthChart;
class QLabel;
class QPushButton;
class QTableWidget;
class SessionCubit;

// One figure of the dashboard: its name, the amount and a line under it. A
// click, Enter or Space opens the report behind it.
class DashboardTile : public QFrame {
    Q_OBJECT
public:
    explicit DashboardTile(const QString& title, QWidget* parent = nullptr);

    void setFigure(const QString& value, const QString& note, bool negative = false);
    QString title() const;
    QString value() const;
    QString note() const;

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* title_;
    QLabel* value_;
    QLabel* note_;
};

// Where the business stands, on the dashboard: the tiles of the chosen
// accounts' balances, this month's income and expense beside the month
// before, the result and the vouchers waiting for certification; the book's
// months as a chart; the latest vouchers. It follows the session's role and
// book and reads the figures again each time it is shown.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<DashboardBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        std::function<void(int accountID, const QString& title)> openLedger;
        // The trial balance of a date range (none: the whole book).
        std::function<void(std::optional<QDateTime> from, std::optional<QDateTime> to)> openTrialBalance;
        std::function<void()> openProfitAndLoss;
        std::function<void()> openUncertified;
        std::function<void(int voucherID, int fiscalYearID)> openVoucher;
        // The day the figures are read for; the clock's when unset (tests fix it).
        std::function<QDate()> today;
    };
    explicit DashboardView(Services services, QWidget* parent = nullptr);

    enum Tile { cash, receivable, payable, monthIncome, monthExpense, result, uncertified };
    DashboardTile* tile(Tile which) const { return tiles_.value(which); }
    MonthChart* chart() const { return chart_; }
    QTableWidget* latestTable() const { return latest_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* chooseButton() const { return choose_; }
    DashboardAccountsDialog* accountsDialog() const { return dialog_; }

    void reload();
    DashboardAccountsDialog* openAccountsDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw(const DashboardState& state);
    void openTile(Tile which);
    void openLatest(int row);
    bool eventFilter(QObject* watched, QEvent* event) override;
    int tenantID() const;
    DashboardParams params() const;

    Services services_;
    QList<DashboardTile*> tiles_;
    MonthChart* chart_;
    QTableWidget* latest_;
    QPushButton* refresh_;
    QPushButton* choose_;
    QLabel* failure_;
    QPushButton* retry_;
    QLabel* progress_;
    QPointer<DashboardAccountsDialog> dialog_;
};
