#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "blocs/session/session_cubit.h"
#include "screens/main_menu.h"

class AuthBloc;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class SecurityDataDialog;
class SideMenu;

// The frame of every signed-in screen: a title bar with the user menu, the
// side menu of the entries the role may open, and the screen's own body.
// When it opens it loads the user's roles and the chosen role's
// permissions, restores the last role and book, and sends the user to the
// fiscal-year screen when the role has no book yet.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    using ViewBuilder = std::function<QWidget*()>;
    // Returns the settings content and its title.
    using SettingsBuilder = std::function<std::pair<QWidget*, QString>()>;

    // signedOutView is built when the user is first seen signed out.
    MainLayout(const QString& title, QWidget* titleLeading, QWidget* body, ViewBuilder signedOutView,
               SettingsBuilder settingsBuilder = {}, QWidget* parent = nullptr);
    ~MainLayout() override;

    enum class Showing { signedOut, loading, loadFailed, content };
    Showing showing() const;
    bool isLoading() const { return loading_; }
    // Why the load stopped, when it did.
    QString loadFailure() const { return loadFailure_; }

    QString selectedMenuKey() const { return selectedMenuKey_; }
    const QList<std::shared_ptr<OrgChartPosition>>& roles() const { return roles_; }
    std::shared_ptr<OrgChartPosition> chosenRole() const { return role_; }
    const PermissionLevels& permissions() const { return permissions_; }
    // The entries the side menu shows now.
    QList<MenuItem> shownMenu() const { return visibleMenu(permissions_); }

    SideMenu* sideMenu() const { return sideMenu_; }
    QToolButton* userMenuButton() const { return userMenuButton_; }
    QToolButton* menuButton() const { return menuButton_; }
    QPushButton* retryButton() const { return retryButton_; }
    QPushButton* signOutButton() const { return signOutButton_; }

    void openSideMenu();
    void closeSideMenu();
    // What a tap on a menu entry does.
    void tapMenuEntry(const MenuItem& entry);
    // The role selector; the dialog stays open until closed or a choice.
    QDialog* openRoleSelector();
    SecurityDataDialog* openSecurityData();
    void openSettings();
    void signOut();

    QCoro::Task<> _selectRole(std::shared_ptr<OrgChartPosition> role);
    QCoro::Task<> _selectBook(std::shared_ptr<OrgChartPosition> role,
                              std::shared_ptr<AccountingFiscalYear> book);

    static inline const QString lastMenuKey = QStringLiteral("last_menu_index");
    static inline const QString lastRoleKey = QStringLiteral("last_role_id");
    static inline const QString lastBookKey = QStringLiteral("last_fiscal_year_code");
    static inline const QString fiscalYearRoute = QStringLiteral("accounting_fiscal_year");

signals:
    // The roles and permissions are in, or the load stopped.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> _loadRolesAndPermissions(QPointer<MainLayout> self);
    void startLoad();
    void showLoadFailure(const QString& text);
    void _checkAndRedirectIfNoBook();
    // Stores the choice, loads the role's permissions and publishes both.
    QCoro::Task<> _applyChoice(std::shared_ptr<OrgChartPosition> role,
                               std::shared_ptr<AccountingFiscalYear> book);
    void redraw();
    void rebuildUserMenu();
    void placeSideMenu();
    QWidget* buildTitleBar(const QString& title, QWidget* titleLeading);

    std::shared_ptr<AuthBloc> authBloc_;
    std::shared_ptr<SessionCubit> session_;
    ViewBuilder signedOutBuilder_;
    SettingsBuilder settingsBuilder_;

    QString selectedMenuKey_;
    bool loading_ = true;
    QString loadFailure_;
    QList<std::shared_ptr<OrgChartPosition>> roles_;
    std::shared_ptr<OrgChartPosition> role_;
    PermissionLevels permissions_;
    bool bookRedirected_ = false;

    QStackedWidget* pages_ = nullptr;
    QWidget* signedOutPage_ = nullptr;
    QWidget* signedOutView_ = nullptr;
    QStackedWidget* loadingPages_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QPushButton* signOutButton_ = nullptr;
    QWidget* content_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QToolButton* userMenuButton_ = nullptr;
    SideMenu* sideMenu_ = nullptr;
    QWidget* scrim_ = nullptr;
    QPointer<QDialog> roleSelector_;
    SecurityDataDialog* securityData_ = nullptr;
};

// The drawer with the menu entries the role may open.
class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget* parent = nullptr);
    void setEntries(const QList<MenuItem>& entries, const QString& selectedKey);
    QTreeWidget* tree() const { return tree_; }
    // The labels shown, groups and their entries, top to bottom.
    QStringList labels() const;
    // The labels drawn highlighted.
    QStringList highlighted() const;

signals:
    void tapped(const MenuItem& entry);

private:
    QTreeWidget* tree_;
    QList<MenuItem> entries_;
};
