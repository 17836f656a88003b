#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "blocs/accounting_balance/accounting_balance_bloc.h"
#include "blocs/accounting_balance/balance_sheet.h"

class BalanceLayoutDialog;
class BrowsFilterPanel;
class KEZSearchBloc;
class KEZSearchController;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SessionCubit;

// The balance sheet of the session's book: assets in three sections on one
// side, liabilities and equity in three on the other, each section by
// account group, with the section totals and the two grand totals.
class AccountingBalanceScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AccountingBalanceBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        // The holder of each account picker of the layout dialog.
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
    };

    explicit AccountingBalanceScreen(Services services, QWidget* parent = nullptr);

    static QString titleText();
    QWidget* titleActions() const { return actions_; }
    static std::pair<QWidget*, QString> _createSettings();

    QPushButton* saveButton() const { return save_; }
    QPushButton* reloadButton() const { return reload_; }
    QPushButton* recalculateButton() const { return recalculate_; }
    QPushButton* retryButton() const { return retry_; }
    BrowsFilterPanel* filterPanel() const { return filters_; }
    QLabel* tenantLabel() const { return tenant_; }
    // The failure on show, "" when none.
    QString failureText() const;
    bool isShowingProgress() const;
    // The sheet as last drawn.
    const BalanceSheet& sheet() const { return sheet_; }
    // The texts of the totals band, in reading order.
    QStringList totalsTexts() const;
    // The section cards' titles and, per section, its group cards' titles.
    QStringList sectionTitles() const;
    QStringList groupTitles(int entityType) const;
    // The list entries of a section: "title\nsubtitle".
    QStringList rowTexts(int entityType) const;
    // The 21 account selections of a layout: 11 of the first column, then 10,
    // filled from the stored layout when the sheet loads.
    const QList<KEZSearchController*>& lineSelections() const { return lines_; }

    // The reload and recalculate buttons: the book's sheet; nothing without a
    // chosen book.
    void reload();
    // The save button: the layout dialog, whose own save sends the layout.
    BalanceLayoutDialog* openLayout();
    // The layout dialog while it is open.
    BalanceLayoutDialog* layoutDialog() const;
    // Sends the layout on show in the selections; the dialog closes once a
    // layout naming an account is sent.
    void saveLayout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _createForm(const AccountingBalanceState& state);
    void redrawTenant();
    void load();
    // The stored layout into the selections.
    void fillLines(const AccountingBalanceState& state);
    int tenantID() const;
    std::optional<int> fiscalYearID() const;

    Services services_;
    std::shared_ptr<AccountingBalanceBloc> bloc_;
    bool started_ = false;
    // The book the sheet on show is of; another book chosen reloads.
    std::optional<int> shownBook_;
    QPointer<BalanceLayoutDialog> layoutDialog_;
    BalanceSheet sheet_;
    QWidget* actions_;
    QPushButton* save_;
    QPushButton* reload_;
    QPushButton* recalculate_;
    QLabel* tenant_;
    QWidget* failureBand_;
    QLabel* failure_;
    QPushButton* retry_;
    QProgressBar* progress_;
    BrowsFilterPanel* filters_;
    QWidget* filterSpace_;
    QVBoxLayout* assets_;
    QVBoxLayout* liabilities_;
    QList<QLabel*> totals_;
    QList<KEZSearchController*> lines_;
};
