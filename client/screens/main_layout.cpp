/*
 * Frames a screen in the app shell. A stacked widget switches between a signed-out page, a loading
 * or failure page, and the content, which carries a title bar, a side drawer and a user menu.
 * redraw picks the page from showing(), which reads the auth state and the session state, and both
 * are subscribed so either change redraws. Loading sends LoadRolesAndPermissions once the user is
 * authenticated. loadAsked_ keeps loads this layout did not ask for from showing its content or
 * emitting loadFinished. Role choice goes through a RoleSelector that sends ChooseRole with
 * choosing_ set; onSession then closes the dialog or reports the failure, and a role without a
 * book sends the user to the fiscal year route, at most once per layout.
 */
#include "screens/main_layout.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/auth/auth_bloc.h"
#include "components/widgets/app_snack.h"
#include "screens/role_selector.h"
#include "screens/security_data_dialog.h"
#include "screens/shell_texts.h"
#include "screens/side_menu.h"
#include "splash_page.h"

using namespace Qt::StringLiterals;

namespace {

QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

// The drawer's full width in pixels; placeSideMenu narrows it when the content is narrower.
constexpr int drawerWidth = 300;

QToolButton* iconButton(const QIcon& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(26, 26));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Closes the drawer when the dimmed rest of the window is clicked.
class Scrim : public QWidget {
public:
    explicit Scrim(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick)) {
        // WA_StyledBackground lets the style sheet paint this plain QWidget; the scrim colour's
        // four components fill an rgba() rule.
        setAttribute(Qt::WA_StyledBackground);
        const QColor c = AppColors::scrim;
        setStyleSheet(
            u"background: rgba(%1, %2, %3, %4);"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the press keeps it from reaching the widgets under the scrim.
        event->accept();
        onClick_();
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

MainLayout::MainLayout(ShellServices services, const QString& title, QWidget* titleLeading, QWidget* body,
                       ViewBuilder signedOutView, SettingsBuilder settingsBuilder, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      signedOutBuilder_(std::move(signedOutView)),
      settingsBuilder_(std::move(settingsBuilder)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    // Left empty until redraw first needs the signed-out view.
    signedOutPage_ = new QWidget(pages_);
    auto* signedOutLayout = new QVBoxLayout(signedOutPage_);
    signedOutLayout->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(signedOutPage_);

    // While loading: a progress indicator; when the load stops: why, with a
    // way to try again or to sign out.
    loadingPages_ = new QStackedWidget(pages_);
    // The progress indicator is index 0 of loadingPages_ and the failure page is index 1; redraw
    // selects them by these indexes.
    loadingPages_->addWidget(makeProgressIndicator(loadingPages_));
    auto* failurePage = new QWidget(loadingPages_);
    auto* failureLayout = new QVBoxLayout(failurePage);
    failureText_ = new QLabel(failurePage);
    failureText_->setObjectName(u"loadFailure"_s);
    failureText_->setFont(appFont(AppSizes::title));
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignCenter);
    retryButton_ = new QPushButton(text(ShellTexts::retry), failurePage);
    retryButton_->setIcon(materialIcon(u"refresh"_s, AppColors::primary));
    // The button uses the exit text trimmed, while the user menu uses it as it stands.
    signOutButton_ = new QPushButton(text(ShellTexts::exit).trimmed(), failurePage);
    signOutButton_->setIcon(materialIcon(u"logout"_s, AppColors::primary));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(retryButton_);
    buttons->addWidget(signOutButton_);
    buttons->addStretch();
    failureLayout->addStretch();
    failureLayout->addWidget(failureText_);
    failureLayout->addLayout(buttons);
    failureLayout->addStretch();
    loadingPages_->addWidget(failurePage);
    pages_->addWidget(loadingPages_);
    // Retry reruns startLoad, which sends another load request and redraws.
    connect(retryButton_, &QPushButton::clicked, this, &MainLayout::startLoad);
    connect(signOutButton_, &QPushButton::clicked, this, &MainLayout::signOut);

    content_ = new QWidget(pages_);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildTitleBar(title, titleLeading));
    // A null body leaves only the title bar on the content page.
    if (body) contentLayout->addWidget(body, 1);
    pages_->addWidget(content_);

    // The scrim and the drawer are children of content_ but are not in its layout, so they float
    // over it and placeSideMenu positions them.
    scrim_ = new Scrim([this] { closeSideMenu(); }, content_);
    scrim_->hide();
    sideMenu_ = new SideMenu(content_);
    sideMenu_->hide();
    connect(sideMenu_, &SideMenu::tapped, this, &MainLayout::tapMenuEntry);
    connect(sideMenu_, &SideMenu::closeRequested, this, &MainLayout::closeSideMenu);

    services_.session->subscribe(this,
                                 [this](const SessionState&, const SessionState& next) { onSession(next); });
    services_.authBloc->subscribe(this, [this](const AuthState& previous, const AuthState& next) {
        // A layout opened while signed out loads once the user signs in. One
        // that has loaded is on its way out by then: sign-out and sign-in
        // replace the screens, and the new screen's layout loads.
        if (next.is<AuthAuthenticated>() && !previous.is<AuthAuthenticated>() && !loadAsked_) startLoad();
        redraw();
    });
    // Covers a layout built after sign-in, which sees no sign-in transition in its subscription.
    if (services_.authBloc->state().is<AuthAuthenticated>()) startLoad();
    redraw();
}

MainLayout::~MainLayout() = default;

void MainLayout::addTitleActions(QWidget* actions) {
    // Finds the bar and the title by their object names and inserts the actions right after the
    // title. If any piece is missing, the call does nothing; otherwise actions is reparented to
    // the bar.
    auto* bar = content_ ? content_->findChild<QWidget*>(u"titleBar"_s) : nullptr;
    auto* layout = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    auto* title = bar ? bar->findChild<QLabel*>(u"title"_s) : nullptr;
    if (!layout || !title || !actions) return;
    actions->setParent(bar);
    layout->insertWidget(layout->indexOf(title) + 1, actions);
}

QWidget* MainLayout::buildTitleBar(const QString& title, QWidget* titleLeading) {
    auto* bar = new QWidget(content_);
    bar->setObjectName(u"titleBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The buttons' hover and press keep the white icons visible on the bar.
    bar->setStyleSheet(
        u"#titleBar { background: %1; } #titleBar QLabel { color: %2; }"
        u" #titleBar QToolButton { border: none; border-radius: 4px; padding: 2px; }"
        u" #titleBar QToolButton:hover, #titleBar QToolButton:pressed { background: %3; }"_s.arg(
            AppColors::primary.name(), AppColors::onPrimary.name(), AppColors::primaryDark.name()));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 6);
    menuButton_ = iconButton(materialIcon(u"menu"_s, AppColors::onPrimary), bar);
    layout->addWidget(menuButton_);
    if (titleLeading) layout->addWidget(titleLeading);
    auto* titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(u"title"_s);
    titleLabel->setFont(appFont(16, QFont::DemiBold));
    layout->addWidget(titleLabel);
    layout->addStretch();
    userMenuButton_ = iconButton(materialIcon(u"person"_s, AppColors::onPrimary), bar);
    userMenuButton_->setPopupMode(QToolButton::InstantPopup);
    userMenuButton_->setMenu(new QMenu(userMenuButton_));
    userMenuButton_->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    layout->addWidget(userMenuButton_);
    connect(menuButton_, &QToolButton::clicked, this, &MainLayout::openSideMenu);
    return bar;
}

// Signed out wins first. A load not yet asked for reads as loading even with a failure recorded.
// An asked load that has not finished reads as loading while loadFailure is empty, and as
// loadFailed once it holds text.
MainLayout::Showing MainLayout::showing() const {
    if (!services_.authBloc->state().is<AuthAuthenticated>()) return Showing::signedOut;
    const SessionState& session = services_.session->state();
    if (!loadAsked_ || !session.loaded)
        return session.loadFailure.isEmpty() || !loadAsked_ ? Showing::loading : Showing::loadFailed;
    return Showing::content;
}

QString MainLayout::loadFailure() const {
    return services_.session->state().loadFailure;
}
QString MainLayout::selectedMenuKey() const {
    return services_.session->state().menuKey;
}
const QList<std::shared_ptr<OrgChartPosition>>& MainLayout::roles() const {
    return services_.session->state().roles;
}
std::shared_ptr<OrgChartPosition> MainLayout::chosenRole() const {
    return services_.session->state().role;
}
const PermissionLevels& MainLayout::permissions() const {
    return services_.session->state().permissions;
}

void MainLayout::redraw() {
    switch (showing()) {
        case Showing::signedOut:
            // The signed-out view is built lazily, once, on the first signed-out redraw; a builder
            // that returns null leaves the page empty.
            if (!signedOutView_ && signedOutBuilder_) {
                signedOutView_ = signedOutBuilder_();
                if (signedOutView_) signedOutPage_->layout()->addWidget(signedOutView_);
            }
            pages_->setCurrentWidget(signedOutPage_);
            break;
        case Showing::loading:
            loadingPages_->setCurrentIndex(0);
            pages_->setCurrentWidget(loadingPages_);
            break;
        case Showing::loadFailed:
            failureText_->setText(loadFailure());
            loadingPages_->setCurrentIndex(1);
            pages_->setCurrentWidget(loadingPages_);
            break;
        case Showing::content:
            // The drawer entries and the user menu are rebuilt on every content redraw, so they
            // follow the current session state.
            sideMenu_->setEntries(shownMenu(), selectedMenuKey());
            rebuildUserMenu();
            pages_->setCurrentWidget(content_);
            break;
    }
}

void MainLayout::rebuildUserMenu() {
    QMenu* menu = userMenuButton_->menu();
    // clear() deletes the actions the menu owns, and their connections with them. The role, user
    // and exit entries are always added; the settings entry is added only with a builder.
    menu->clear();
    menu->setLayoutDirection(Qt::RightToLeft);
    const auto role = chosenRole();
    const QString roleName = role ? role->positionName.value_or(QString()) : QString();
    QAction* roleAction = menu->addAction(materialIcon(u"swap_horiz"_s), roleName);
    roleAction->setObjectName(u"role"_s);
    connect(roleAction, &QAction::triggered, this, [this] { openRoleSelector(); });
    // Without an authenticated state, the user entry shows an empty name.
    const auto* signedIn = services_.authBloc->state().as<AuthAuthenticated>();
    QAction* userAction = menu->addAction(materialIcon(u"account_circle"_s),
                                          signedIn ? signedIn->userData.fullName : QString());
    userAction->setObjectName(u"userData"_s);
    connect(userAction, &QAction::triggered, this, [this] { openSecurityData(); });
    if (settingsBuilder_) {
        QAction* settings = menu->addAction(materialIcon(u"settings"_s), text(ShellTexts::settings));
        settings->setObjectName(u"settings"_s);
        connect(settings, &QAction::triggered, this, &MainLayout::openSettings);
    }
    QAction* exit = menu->addAction(materialIcon(u"logout"_s), text(ShellTexts::exit));
    exit->setObjectName(u"exit"_s);
    connect(exit, &QAction::triggered, this, &MainLayout::signOut);
}

void MainLayout::startLoad() {
    // Set before sending, so the session change that follows counts as this layout's load.
    loadAsked_ = true;
    services_.session->add(LoadRolesAndPermissions{});
    redraw();
}

void MainLayout::onSession(const SessionState& state) {
    redraw();
    switch (state.change) {
        case SessionChange::loaded:
            // A load this layout did not ask for neither checks the book nor emits loadFinished.
            if (!loadAsked_) break;
            _checkAndRedirectIfNoBook();
            emit loadFinished();
            break;
        case SessionChange::loadFailed:
            if (loadAsked_) emit loadFinished();
            break;
        case SessionChange::roleChanged:
            // Only changes started by _selectRole or _selectBook are handled. choosing_ is cleared
            // first, so a later unrelated change is ignored.
            if (!choosing_) break;
            choosing_ = false;
            // A role chosen without a book may leave the user with none.
            if (!state.year || booksOfRole(state.role.get()).isEmpty()) _checkAndRedirectIfNoBook();
            if (roleSelector_) roleSelector_->accept();
            break;
        case SessionChange::choiceFailed:
            if (!choosing_) break;
            choosing_ = false;
            // The error shows on the selector dialog while it exists, and otherwise on this
            // layout.
            AppSnack::error(roleSelector_ ? static_cast<QWidget*>(roleSelector_) : this, state.choiceFailure);
            break;
        default:
            break;
    }
}

void MainLayout::_checkAndRedirectIfNoBook() {
    // bookRedirected_ limits the redirect to once per layout, and it happens only when the chosen
    // role has no book.
    if (bookRedirected_ || !booksOfRole(chosenRole().get()).isEmpty()) return;
    bookRedirected_ = true;
    // After the current frame, and only while this layout is open.
    QTimer::singleShot(0, this, [this] {
        // The route hooks are optional: without them nothing is redirected, and a fiscal year
        // route that is already current is not replaced again.
        if (!services_.currentRoute || !services_.replaceRoute) return;
        if (services_.currentRoute() != fiscalYearRoute) services_.replaceRoute(fiscalYearRoute);
    });
}

void MainLayout::openSideMenu() {
    // The placement is recomputed on each open, because resizeEvent skips it while the drawer is
    // hidden.
    placeSideMenu();
    scrim_->show();
    // Raising each one in turn puts the scrim over the content and the drawer over the scrim.
    scrim_->raise();
    sideMenu_->show();
    sideMenu_->raise();
    sideMenu_->setFocus(Qt::PopupFocusReason);  // Escape closes it
}

void MainLayout::closeSideMenu() {
    sideMenu_->hide();
    scrim_->hide();
}

void MainLayout::placeSideMenu() {
    // Content 250 px wide gives a 250 px drawer; content 1000 px wide and right to left puts a 300
    // px drawer at x 700.
    const int width = std::min(drawerWidth, content_->width());
    scrim_->setGeometry(content_->rect());
    // The drawer opens from the start edge, which is the right one.
    const bool rightToLeft = content_->layoutDirection() == Qt::RightToLeft;
    sideMenu_->setGeometry(rightToLeft ? content_->width() - width : 0, 0, width, content_->height());
}

void MainLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps an open drawer and its scrim matched to the new size.
    if (sideMenu_->isVisible()) placeSideMenu();
}

void MainLayout::tapMenuEntry(const MenuItem& entry) {
    // `entry` may live in the side menu's list, which publishing the choice
    // replaces: keep the key before that.
    const QString key = entry.key;
    services_.session->selectMenuEntry(key);
    closeSideMenu();
    // The menu key doubles as the route name passed to replaceRoute.
    if (services_.replaceRoute) services_.replaceRoute(key);
}

RoleSelector* MainLayout::openRoleSelector() {
    // Any earlier selector is scheduled for deletion before the new one takes its place.
    if (roleSelector_) roleSelector_->deleteLater();
    auto* dialog = new RoleSelector(
        roles(),
        [this](std::shared_ptr<OrgChartPosition> role, std::shared_ptr<AccountingFiscalYear> book) {
            // A chosen book is sent together with the role; without a book only the role is sent,
            // and onSession then checks whether that role has any book.
            if (book)
                _selectBook(std::move(role), std::move(book));
            else
                _selectRole(std::move(role));
        },
        this);
    roleSelector_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog window-modal, and WA_DeleteOnClose frees it once it closes.
    dialog->open();
    return dialog;
}

void MainLayout::_selectRole(std::shared_ptr<OrgChartPosition> role) {
    choosing_ = true;
    services_.session->add(ChooseRole{.role = std::move(role), .book = nullptr});
}

void MainLayout::_selectBook(std::shared_ptr<OrgChartPosition> role,
                             std::shared_ptr<AccountingFiscalYear> book) {
    choosing_ = true;
    services_.session->add(ChooseRole{.role = std::move(role), .book = std::move(book)});
}

SecurityDataDialog* MainLayout::openSecurityData() {
    // The boxes keep what was typed for the life of the layout.
    if (!securityData_) {
        // Built once and reused; a change to the security data signs the user out.
        securityData_ = new SecurityDataDialog(services_.securityData, this);
        connect(securityData_, &SecurityDataDialog::changed, this, &MainLayout::signOut);
    }
    securityData_->open();
    return securityData_;
}

void MainLayout::openSettings() {
    if (!settingsBuilder_) return;
    // The builder yields the content widget and the title; a null content leaves a dialog that
    // shows only the title.
    auto [settingsContent, settingsTitle] = settingsBuilder_();
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(settingsTitle);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(settingsTitle, dialog);
    title->setFont(appFont(AppSizes::title, QFont::DemiBold));
    layout->addWidget(title);
    if (settingsContent) layout->addWidget(settingsContent);
    dialog->open();
}

void MainLayout::signOut() {
    // This only sends LogoutRequested; the auth subscription redraws to the signed-out page once
    // the state changes.
    services_.authBloc->add(LogoutRequested{});
}
