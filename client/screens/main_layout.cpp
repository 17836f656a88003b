#include "screens/main_layout.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "accounting_app.h"
#include "app_style.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/auth_texts.h"
#include "components/widgets/app_snack.h"
#include "datamodel/department.h"
#include "datamodel/json_read.h"
#include "datamodel/person.h"
#include "repository/api_client.h"
#include "screens/security_data_dialog.h"
#include "screens/shell_texts.h"
#include "splash_page.h"

using namespace Qt::StringLiterals;

namespace {

QString text(const char16_t* t) {
    return QString::fromUtf16(t);
}

constexpr int drawerWidth = 300;
const QColor highlightColor{0xBB, 0xDE, 0xFB};  // light blue
constexpr int entryRole = Qt::UserRole + 1;     // index into the shown entries, -1 for a group's title

// The `list` of a 200 reply whose `success` is true; empty when `success`
// is false. Any other reply is a failure.
template <class T>
QList<std::shared_ptr<T>> listWhenSuccessful(const ApiResponse& reply) {
    if (reply.statusCode != 200)
        throw std::runtime_error(QString::fromUtf16(AuthTexts::connectionError).toStdString());
    QList<std::shared_ptr<T>> list;
    kjson::parseObject(reply.body, [&](const JsonValue& object) {
        if (kjson::requiredBool(object, "success")) list = kjson::requiredList<T>(object, "list");
    });
    return list;
}

// The `list` of a reply, which must carry one.
template <class T>
QList<std::shared_ptr<T>> requiredListOf(const ApiResponse& reply) {
    if (reply.statusCode != 200)
        throw std::runtime_error(QString::fromUtf16(AuthTexts::connectionError).toStdString());
    QList<std::shared_ptr<T>> list;
    kjson::parseObject(reply.body,
                       [&](const JsonValue& object) { list = kjson::requiredList<T>(object, "list"); });
    return list;
}

QString permissionPath(int positionID) {
    return u"/api/auth/perm/"_s + QString::number(positionID);
}

std::optional<int> storedInt(const QString& key) {
    const QVariant value = QSettings().value(key);
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!value.isValid() || !ok) return std::nullopt;
    return number;
}

// Title and subtitle of a role in the role selector.
QString roleTitle(const OrgChartPosition& role) {
    const QString department =
        role.department ? role.department->departmentName.value_or(QString()) : QString();
    return role.positionName.value_or(QString()) + u" - "_s + department;
}

QString roleSubtitle(const OrgChartPosition& role) {
    if (!role.department || !role.department->person) return u" "_s;
    const Person& person = *role.department->person;
    return person.personFirstName.value_or(QString()) + u" "_s + person.personName.value_or(QString());
}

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
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(u"background: rgba(0, 0, 0, 90);"_s);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        onClick_();
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// ---------------------------------------------------------------------------

SideMenu::SideMenu(QWidget* parent) : QWidget(parent), tree_(new QTreeWidget(this)) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(u"sideMenu"_s);
    setStyleSheet(u"#sideMenu { background: white; border-left: 1px solid #E0E0E0; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel(text(ShellTexts::menuHeader), this);
    header->setObjectName(u"menuHeader"_s);
    header->setFont(appFont(AppSizes::title, QFont::DemiBold));
    header->setStyleSheet(u"#menuHeader { background: #3F51B5; color: white; padding: 18px 16px; }"_s);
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
        if (group >= 0 && group < entries_.size()) {
            const auto& children = entries_[group].children;
            if (index >= 0 && index < children.size()) emit tapped(children[index]);
        } else if (index >= 0 && index < entries_.size()) {
            emit tapped(entries_[index]);
        }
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
        if (highlighted) item->setBackground(0, highlightColor);
        item->setData(0, Qt::UserRole + 2, highlighted);
        for (int j = 0; j < entry.children.size(); ++j) {
            const MenuItem& child = entry.children[j];
            auto* childItem = new QTreeWidgetItem(item, QStringList{child.label});
            childItem->setData(0, entryRole, j);
            childItem->setIcon(0, child.icon(AppColors::secondaryText));
            const bool childHighlighted = child.key == selectedKey;
            if (childHighlighted) childItem->setBackground(0, highlightColor);
            childItem->setData(0, Qt::UserRole + 2, childHighlighted);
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
        if ((*it)->data(0, Qt::UserRole + 2).toBool()) labels.append((*it)->text(0));
    return labels;
}

// ---------------------------------------------------------------------------

MainLayout::MainLayout(const QString& title, QWidget* titleLeading, QWidget* body, ViewBuilder signedOutView,
                       SettingsBuilder settingsBuilder, QWidget* parent)
    : QWidget(parent),
      authBloc_(AccountingApp::instance()->get<AuthBloc>()),
      session_(AccountingApp::instance()->get<SessionCubit>()),
      signedOutBuilder_(std::move(signedOutView)),
      settingsBuilder_(std::move(settingsBuilder)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    signedOutPage_ = new QWidget(pages_);
    auto* signedOutLayout = new QVBoxLayout(signedOutPage_);
    signedOutLayout->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(signedOutPage_);

    // While loading: a progress indicator; when the load stops: why, with a
    // way to try again or to sign out.
    loadingPages_ = new QStackedWidget(pages_);
    loadingPages_->addWidget(makeProgressIndicator(loadingPages_));
    auto* failurePage = new QWidget(loadingPages_);
    auto* failureLayout = new QVBoxLayout(failurePage);
    failureText_ = new QLabel(failurePage);
    failureText_->setObjectName(u"loadFailure"_s);
    failureText_->setFont(appFont(AppSizes::title));
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignCenter);
    retryButton_ = new QPushButton(u"تلاش دوباره"_s, failurePage);
    retryButton_->setIcon(materialIcon(u"refresh"_s, AppColors::primary));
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
    connect(retryButton_, &QPushButton::clicked, this, &MainLayout::startLoad);
    connect(signOutButton_, &QPushButton::clicked, this, &MainLayout::signOut);

    content_ = new QWidget(pages_);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildTitleBar(title, titleLeading));
    if (body) contentLayout->addWidget(body, 1);
    pages_->addWidget(content_);

    scrim_ = new Scrim([this] { closeSideMenu(); }, content_);
    scrim_->hide();
    sideMenu_ = new SideMenu(content_);
    sideMenu_->hide();
    connect(sideMenu_, &SideMenu::tapped, this, &MainLayout::tapMenuEntry);

    selectedMenuKey_ = QSettings().value(lastMenuKey).toString();

    authBloc_->subscribe(this, [this](const AuthState& previous, const AuthState& next) {
        // A new sign-in may be another user: load that user's roles.
        if (next.is<AuthAuthenticated>() && !previous.is<AuthAuthenticated>()) startLoad();
        redraw();
    });
    if (authBloc_->state().is<AuthAuthenticated>()) startLoad();
    redraw();
}

MainLayout::~MainLayout() = default;

QWidget* MainLayout::buildTitleBar(const QString& title, QWidget* titleLeading) {
    auto* bar = new QWidget(content_);
    bar->setObjectName(u"titleBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(u"#titleBar { background: #3F51B5; } #titleBar QLabel { color: white; }"_s);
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

MainLayout::Showing MainLayout::showing() const {
    if (!authBloc_->state().is<AuthAuthenticated>()) return Showing::signedOut;
    if (loading_) return loadFailure_.isEmpty() ? Showing::loading : Showing::loadFailed;
    return Showing::content;
}

void MainLayout::redraw() {
    switch (showing()) {
        case Showing::signedOut:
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
            failureText_->setText(loadFailure_);
            loadingPages_->setCurrentIndex(1);
            pages_->setCurrentWidget(loadingPages_);
            break;
        case Showing::content:
            sideMenu_->setEntries(visibleMenu(permissions_), selectedMenuKey_);
            rebuildUserMenu();
            pages_->setCurrentWidget(content_);
            break;
    }
}

void MainLayout::rebuildUserMenu() {
    QMenu* menu = userMenuButton_->menu();
    menu->clear();
    menu->setLayoutDirection(Qt::RightToLeft);
    const QString roleName = role_ ? role_->positionName.value_or(QString()) : QString();
    QAction* roleAction = menu->addAction(materialIcon(u"swap_horiz"_s), roleName);
    roleAction->setObjectName(u"role"_s);
    connect(roleAction, &QAction::triggered, this, [this] { openRoleSelector(); });
    const auto* signedIn = authBloc_->state().as<AuthAuthenticated>();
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
    loading_ = true;
    loadFailure_.clear();
    redraw();
    _loadRolesAndPermissions(QPointer<MainLayout>(this));
}

void MainLayout::showLoadFailure(const QString& failure) {
    loadFailure_ = failure;
    redraw();
    emit loadFinished();
}

QCoro::Task<> MainLayout::_loadRolesAndPermissions(QPointer<MainLayout> self) {
    QList<std::shared_ptr<OrgChartPosition>> roles;
    QString failure;
    try {
        const ApiResponse reply = co_await ApiClient::client().get(u"/api/auth/pos"_s);
        roles = listWhenSuccessful<OrgChartPosition>(reply);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        self->showLoadFailure(failure);
        co_return;
    }
    const std::optional<int> lastRole = storedInt(lastRoleKey);
    const std::optional<int> lastBook = storedInt(lastBookKey);
    if (roles.isEmpty()) {
        self->showLoadFailure(QString::fromUtf16(ShellTexts::notAssigned));
        co_return;
    }
    std::shared_ptr<OrgChartPosition> role = roles.first();
    for (const auto& candidate : roles)
        if (candidate && lastRole && candidate->positionID == *lastRole) {
            role = candidate;
            break;
        }
    const auto books = booksOfRole(role.get());
    std::shared_ptr<AccountingFiscalYear> book = books.isEmpty() ? nullptr : books.first();
    for (const auto& candidate : books)
        if (candidate && lastBook && candidate->fiscalYearID == *lastBook) {
            book = candidate;
            break;
        }
    if (book) QSettings().setValue(lastBookKey, book->fiscalYearID);

    PermissionLevels permissions;
    try {
        const ApiResponse reply = co_await ApiClient::client().get(permissionPath(role->positionID));
        permissions = listWhenSuccessful<PermissionLevel>(reply);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        self->showLoadFailure(failure);
        co_return;
    }
    self->session_->changeRole(role, permissions);
    if (book) self->session_->changeBook(book);
    self->roles_ = roles;
    self->role_ = role;
    self->permissions_ = permissions;
    self->loading_ = false;
    self->redraw();
    self->_checkAndRedirectIfNoBook();
    emit self->loadFinished();
}

void MainLayout::_checkAndRedirectIfNoBook() {
    if (bookRedirected_ || !booksOfRole(role_.get()).isEmpty()) return;
    bookRedirected_ = true;
    // After the current frame, and only while this layout is open.
    QTimer::singleShot(0, this, [] {
        AppNavigator* navigator =
            AccountingApp::instance() ? AccountingApp::instance()->navigator() : nullptr;
        if (navigator && navigator->currentRoute() != fiscalYearRoute) navigator->replace(fiscalYearRoute);
    });
}

void MainLayout::openSideMenu() {
    placeSideMenu();
    scrim_->show();
    scrim_->raise();
    sideMenu_->show();
    sideMenu_->raise();
}

void MainLayout::closeSideMenu() {
    sideMenu_->hide();
    scrim_->hide();
}

void MainLayout::placeSideMenu() {
    const int width = std::min(drawerWidth, content_->width());
    scrim_->setGeometry(content_->rect());
    // The drawer opens from the start edge, which is the right one.
    const bool rightToLeft = content_->layoutDirection() == Qt::RightToLeft;
    sideMenu_->setGeometry(rightToLeft ? content_->width() - width : 0, 0, width, content_->height());
}

void MainLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (sideMenu_->isVisible()) placeSideMenu();
}

void MainLayout::tapMenuEntry(const MenuItem& entry) {
    selectedMenuKey_ = entry.key;
    sideMenu_->setEntries(visibleMenu(permissions_), selectedMenuKey_);
    {
        QSettings settings;
        settings.setValue(lastMenuKey, entry.key);
        settings.sync();
    }
    closeSideMenu();
    if (AppNavigator* navigator = AccountingApp::instance()->navigator()) navigator->replace(entry.key);
}

QDialog* MainLayout::openRoleSelector() {
    if (roleSelector_) roleSelector_->deleteLater();
    auto* dialog = new QDialog(this);
    roleSelector_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(text(ShellTexts::roleDialogTitle));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(text(ShellTexts::roleDialogTitle), dialog);
    title->setFont(appFont(14, QFont::DemiBold));
    layout->addWidget(title);
    auto* list = new QTreeWidget(dialog);
    list->setObjectName(u"roles"_s);
    list->setHeaderHidden(true);
    list->setFixedSize(350, 400);
    layout->addWidget(list);
    for (const auto& role : roles_) {
        if (!role) continue;
        const auto books = booksOfRole(role.get());
        const QString caption = roleTitle(*role) + u"\n"_s + roleSubtitle(*role);
        if (!books.isEmpty()) {
            auto* item = new QTreeWidgetItem(list, QStringList{caption});
            for (const auto& book : books) {
                if (!book) continue;
                auto* child = new QTreeWidgetItem(item, QStringList{book->name});
                child->setIcon(0, materialIcon(u"book"_s, AppColors::primary));
                connect(list, &QTreeWidget::itemClicked, dialog,
                        [this, child, role, book](QTreeWidgetItem* clicked) {
                            if (clicked == child) _selectBook(role, book);
                        });
            }
            item->setExpanded(true);
        } else if (role->department && role->department->person) {
            auto* item = new QTreeWidgetItem(list, QStringList{caption});
            connect(list, &QTreeWidget::itemClicked, dialog, [this, item, role](QTreeWidgetItem* clicked) {
                if (clicked == item) _selectRole(role);
            });
        }
    }
    auto* close = new QPushButton(text(ShellTexts::close), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignLeft);
    dialog->open();
    return dialog;
}

QCoro::Task<> MainLayout::_selectRole(std::shared_ptr<OrgChartPosition> role) {
    return _applyChoice(std::move(role), nullptr);
}

QCoro::Task<> MainLayout::_selectBook(std::shared_ptr<OrgChartPosition> role,
                                      std::shared_ptr<AccountingFiscalYear> book) {
    return _applyChoice(std::move(role), std::move(book));
}

QCoro::Task<> MainLayout::_applyChoice(std::shared_ptr<OrgChartPosition> role,
                                       std::shared_ptr<AccountingFiscalYear> book) {
    QPointer<MainLayout> self(this);
    {
        QSettings settings;
        settings.setValue(lastRoleKey, role->positionID);
        if (book) settings.setValue(lastBookKey, book->fiscalYearID);
    }
    PermissionLevels permissions;
    QString failure;
    try {
        const ApiResponse reply = co_await ApiClient::client().get(permissionPath(role->positionID));
        permissions = requiredListOf<PermissionLevel>(reply);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        AppSnack::error(this, failure);
        co_return;
    }
    session_->changeRole(role, permissions);
    if (book) session_->changeBook(book);
    role_ = role;
    permissions_ = permissions;
    redraw();
    // A role chosen without a book may leave the user with none.
    if (!book) _checkAndRedirectIfNoBook();
    if (roleSelector_) roleSelector_->accept();
}

SecurityDataDialog* MainLayout::openSecurityData() {
    // The boxes keep what was typed for the life of the layout.
    if (!securityData_) {
        securityData_ = new SecurityDataDialog(this);
        connect(securityData_, &SecurityDataDialog::changed, this, &MainLayout::signOut);
    }
    securityData_->open();
    return securityData_;
}

void MainLayout::openSettings() {
    if (!settingsBuilder_) return;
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
    authBloc_->add(LogoutRequested{});
}
