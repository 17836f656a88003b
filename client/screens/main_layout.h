#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "blocs/session/session_cubit.h"
#include "screens/main_menu.h"
#include "screens/shell_services.h"

class AuthState;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RoleSelector;
class SecurityDataDialog;
class SideMenu;

// The frame of every signed-in screen: a title bar with the user menu, the
// side menu of the entries the role may open, and the screen's own body.
// When it opens it asks the session to load the user's roles and the chosen
// role's permissions, draws what the session holds, and sends the user to
// the fiscal-year screen when the role has no book yet.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    using ViewBuilder = std::function<QWidget*()>;
    // Returns the settings content and its title.
    using SettingsBuilder = std::function<std::pair<QWidget*, QString>()>;

    // signedOutView is built when the user is first seen signed out.
    MainLayout(ShellServices services, const QString& title, QWidget* titleLeading, QWidget* body,
               ViewBuilder signedOutView, SettingsBuilder settingsBuilder = {}, QWidget* parent = nullptr);
    ~MainLayout() override;

    enum class Showing { signedOut, loading, loadFailed, content };
    Showing showing() const;
    bool isLoading() const { return showing() == Showing::loading || showing() == Showing::loadFailed; }
    // Why the load stopped, when it did.
    QString loadFailure() const;

    QString selectedMenuKey() const;
    const QList<std::shared_ptr<OrgChartPosition>>& roles() const;
    std::shared_ptr<OrgChartPosition> chosenRole() const;
    const PermissionLevels& permissions() const;
    // The entries the side menu shows now.
    QList<MenuItem> shownMenu() const { return visibleMenu(permissions()); }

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
    RoleSelector* openRoleSelector();
    SecurityDataDialog* openSecurityData();
    void openSettings();
    void signOut();
    // Places a screen's own buttons in the title bar, after the title.
    void addTitleActions(QWidget* actions);

    void _selectRole(std::shared_ptr<OrgChartPosition> role);
    void _selectBook(std::shared_ptr<OrgChartPosition> role, std::shared_ptr<AccountingFiscalYear> book);

    static inline const QString lastMenuKey = SessionRepository::lastMenuKeyName;
    static inline const QString lastRoleKey = SessionRepository::lastRoleKeyName;
    static inline const QString lastBookKey = SessionRepository::lastBookKeyName;
    static inline const QString fiscalYearRoute = QStringLiteral("accounting_fiscal_year");

signals:
    // The roles and permissions are in, or the load stopped.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad();
    void onSession(const SessionState& state);
    void _checkAndRedirectIfNoBook();
    void redraw();
    void rebuildUserMenu();
    void placeSideMenu();
    QWidget* buildTitleBar(const QString& title, QWidget* titleLeading);

    ShellServices services_;
    ViewBuilder signedOutBuilder_;
    SettingsBuilder settingsBuilder_;

    // Set once this layout has asked for a load; until then it shows progress.
    bool loadAsked_ = false;
    // Set while a choice made in this layout's role selector is applied.
    bool choosing_ = false;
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
    QPointer<RoleSelector> roleSelector_;
    SecurityDataDialog* securityData_ = nullptr;
};
