/*
 * Builds the account browse screen, turns user actions into bloc events and redraws everything
 * from each state the bloc publishes (_createForm). The filter panel is read only when a request
 * is made. Master requests carry its filters. Detail requests reuse the masterParams of the loaded
 * master list when there are any. selectedMaster_ and selectedSlave_ remember the chosen rows for
 * the detail retry and for openLedger. The first master load waits until the screen is first
 * shown. BrowsAccountsTreeDialog wraps a lazy account tree whose selection is only logged.
 */
#include "blocs/brows_accounts/brows_accounts_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/brows_accounts/brows_accounts_texts.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/accounting_code_brows_table.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/table_paging_controller.h"
#include "datamodel/tenant.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a UTF-16 text constant into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Nine relative column widths, shared by both tables.
const QList<double> kColumnWeights{5, 20, 30, 30, 20, 20, 20, 20, 30};
constexpr int kHeaderHeight = 48;
constexpr int kRowHeight = 56;

// A flat button with icon and text drawn in the onPrimary colour, for the title-bar action strip.
QPushButton* barButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(materialIcon(icon, AppColors::onPrimary), text, parent);
    button->setFlat(true);
    button->setStyleSheet(
        u"QPushButton { color: %1; padding: 4px 10px; }"_s.arg(AppColors::onPrimary.name()));
    return button;
}

// A table's place: the table, progress while it loads, or why it failed
// with a way to ask again.
QStackedWidget* tablePlace(QWidget* table, QLabel*& failure, QPushButton*& retry, QWidget* parent) {
    // Pages are added in this order so that index 0 is the table, 1 the progress and 2 the
    // failure; _createForm, masterPage and the failure-text getters rely on these indices.
    auto* stack = new QStackedWidget(parent);
    stack->addWidget(table);
    auto* progressPage = new QWidget(stack);
    auto* progressLayout = new QVBoxLayout(progressPage);
    auto* progress = new QProgressBar(progressPage);
    // A 0–0 range makes QProgressBar show a busy indicator rather than a percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    stack->addWidget(progressPage);
    auto* failurePage = new QWidget(stack);
    auto* failureLayout = new QVBoxLayout(failurePage);
    failureLayout->addStretch(1);
    // The label and button are handed back through the reference parameters so the screen can fill
    // the text and connect the retry.
    failure = new QLabel(failurePage);
    failure->setWordWrap(true);
    failure->setAlignment(Qt::AlignCenter);
    failure->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    failureLayout->addWidget(failure);
    retry = new QPushButton(materialIcon(u"refresh"_s), t(BrowsAccountsTexts::retry), failurePage);
    failureLayout->addWidget(retry, 0, Qt::AlignCenter);
    failureLayout->addStretch(1);
    stack->addWidget(failurePage);
    return stack;
}

}  // namespace

BrowsAccountsScreen::BrowsAccountsScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), bloc_(services_.bloc) {
    // Right-to-left layout for the whole screen.
    setLayoutDirection(Qt::RightToLeft);

    actions_ = new QWidget(this);
    auto* actionsLayout = new QHBoxLayout(actions_);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    show_ = barButton(t(BrowsAccountsTexts::show), u"download"_s, actions_);
    tree_ = barButton(t(BrowsAccountsTexts::treeButton), u"account_tree"_s, actions_);
    actionsLayout->addWidget(show_);
    actionsLayout->addWidget(tree_);
    // The ledger button exists only when an openLedger callback is given; otherwise ledger_ stays
    // null.
    if (services_.openLedger) {
        ledger_ = barButton(t(BrowsAccountsTexts::ledgerButton), u"receipt_long"_s, actions_);
        actionsLayout->addWidget(ledger_);
        connect(ledger_, &QPushButton::clicked, this, [this] { openLedger(); });
    }
    // Show asks for master code -1, while the first automatic load in showEvent asks for 0.
    connect(show_, &QPushButton::clicked, this, [this] { showMaster(-1); });
    connect(tree_, &QPushButton::clicked, this, [this] {
        // openTree is optional; tenantID() and fiscalYearID() give 0 when the session lacks them.
        if (services_.openTree) services_.openTree(this, tenantID(), fiscalYearID());
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    auto* tenantBand = new QWidget(this);
    tenantBand->setFixedHeight(40);
    tenantBand->setAutoFillBackground(true);
    QPalette card = tenantBand->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    tenantBand->setPalette(card);
    auto* tenantLayout = new QHBoxLayout(tenantBand);
    tenantLayout->setContentsMargins(12, 0, 12, 0);
    tenant_ = new QLabel(tenantBand);
    tenant_->setFont(appFont(AppSizes::title, QFont::Medium));
    tenantLayout->addWidget(tenant_);
    note_ = new QLabel(tenantBand);
    note_->setStyleSheet(u"color: %1;"_s.arg(AppColors::warning.name()));
    tenantLayout->addWidget(note_, 1);
    outer->addWidget(tenantBand);

    auto* middle = new QHBoxLayout();
    filters_ = new BrowsFilterPanel(this);
    filters_->setFixedWidth(250);
    middle->addWidget(filters_);
    auto* tables = new QVBoxLayout();
    _pagingCtrlMasterTable = new TablePagingController(this);
    _pagingCtrlSlaveTable = new TablePagingController(this);
    master_ = new AccountingCodeBrowsTable(_pagingCtrlMasterTable, kColumnWeights, kHeaderHeight, kRowHeight);
    slave_ = new AccountingCodeBrowsTable(_pagingCtrlSlaveTable, kColumnWeights, kHeaderHeight, kRowHeight);
    masterStack_ = tablePlace(master_, masterFailure_, masterRetry_, this);
    slaveStack_ = tablePlace(slave_, slaveFailure_, slaveRetry_, this);
    tables->addWidget(masterStack_, 1);
    tables->addWidget(slaveStack_, 1);
    // The detail table stays hidden until the state has detail rows, a detail load or a detail
    // failure.
    slaveStack_->hide();
    middle->addLayout(tables, 1);
    outer->addLayout(middle, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(60);
    auto* bottomLayout = new QHBoxLayout(bottom);
    sumDebit_ = new QLabel(bottom);
    sumCredit_ = new QLabel(bottom);
    sumDebit_->setFont(appFont(AppSizes::body, QFont::DemiBold));
    sumCredit_->setFont(appFont(AppSizes::body, QFont::DemiBold));
    bottomLayout->addWidget(sumDebit_);
    bottomLayout->addSpacing(40);
    bottomLayout->addWidget(sumCredit_);
    bottomLayout->addStretch(1);
    outer->addWidget(bottom);

    // Choosing a master row asks for its detail list at level 1.
    master_->setOnRowSelected(
        [this](std::shared_ptr<AccountBrows> row) { onMasterRowSelected(row, tenantID(), 1); });
    // A double tap ignores the row and reloads the master list with code -1 and the current
    // filters.
    master_->setOnRowDoubleTap([this](std::shared_ptr<AccountBrows>) { onMasterRowDoubleTap(tenantID()); });
    // A detail row is only remembered; openLedger prefers it over the master row.
    slave_->setOnRowSelected([this](std::shared_ptr<AccountBrows> row) { selectedSlave_ = std::move(row); });
    slave_->setOnRowDoubleTap([this](std::shared_ptr<AccountBrows> row) {
        selectedSlave_ = std::move(row);
        openLedger();
    });
    connect(masterRetry_, &QPushButton::clicked, this, [this] { showMaster(-1); });
    // Retrying the detail list repeats the selection of the remembered master row; with none
    // chosen it does nothing.
    connect(slaveRetry_, &QPushButton::clicked, this, [this] {
        if (selectedMaster_) onMasterRowSelected(selectedMaster_, tenantID(), 1);
    });

    // Drawn once now, so the labels are right before any session change arrives.
    redrawTenant();
    if (services_.session)
        services_.session->subscribe(this,
                                     [this](const SessionState&, const SessionState&) { redrawTenant(); });
    bloc_->subscribe(
        this, [this](const BrowsAccountsState&, const BrowsAccountsState& next) { _createForm(next); });
    // Draws the bloc's current state directly, so the screen matches it from construction on.
    _createForm(bloc_->state());
}

QString BrowsAccountsScreen::titleText() {
    return t(BrowsAccountsTexts::title);
}

std::pair<QWidget*, QString> BrowsAccountsScreen::_createSettings() {
    return {new QWidget(), t(BrowsAccountsTexts::settingsTitle)};
}

int BrowsAccountsScreen::tenantID() const {
    // 0 when there is no session or no tenant in it.
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

int BrowsAccountsScreen::fiscalYearID() const {
    const auto year = services_.session ? services_.session->state().year : nullptr;
    return year ? year->fiscalYearID : 0;
}

void BrowsAccountsScreen::redrawTenant() {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    // Falls back to the noTenant text when there is no tenant or its name is absent; the noBook
    // note shows whenever the session has no year.
    tenant_->setText(tenant && tenant->name ? *tenant->name : t(BrowsAccountsTexts::noTenant));
    const bool hasBook = services_.session && services_.session->state().year;
    note_->setText(hasBook ? QString() : t(BrowsAccountsTexts::noBook));
}

void BrowsAccountsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // started_ limits the automatic load to the first show; the zero-delay timer runs it once
    // control is back in the event loop, after showing completes.
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] { showMaster(0); });
}

void BrowsAccountsScreen::showMaster(int masterCode) {
    const auto params = refreshData(filters_->filters(), tenantID(), 0, masterCode);
    // When refreshData gives no params (a voucher number too large), nothing is sent and a snack
    // shows the error.
    if (!params) {
        AppSnack::error(this, t(BrowsAccountsTexts::numberTooLarge));
        return;
    }
    bloc_->add(BrowsStarted{{*params}});
}

void BrowsAccountsScreen::openLedger() {
    // Needs the callback, a loaded master list (masterParams) and a chosen row; otherwise nothing
    // happens. Title example: code "1101" and name "Cash" give "1101 - Cash".
    const auto& params = bloc_->state().masterParams;
    const auto& row = selectedSlave_ ? selectedSlave_ : selectedMaster_;
    if (!services_.openLedger || !params || !row) return;
    services_.openLedger(*params, row->accountingCode,
                         row->fullAccountCode + u" - "_s + row->fullAccountName);
}

void BrowsAccountsScreen::onMasterRowSelected(const std::shared_ptr<AccountBrows>& row, int tenantID,
                                              int level) {
    // A new master choice clears the detail choice, so openLedger falls back to this row until a
    // detail row is picked.
    if (!row) return;
    selectedMaster_ = row;
    selectedSlave_.reset();
    // The detail list comes from the filters of the master list above it.
    std::optional<AccountBrowsPayloadParams> params;
    // Reusing masterParams means filter edits made after the master load do not reach the detail
    // list until the master is shown again.
    if (const auto& master = bloc_->state().masterParams)
        params = *master;
    else
        params = refreshData(filters_->filters(), tenantID, level, row->accountingCode);
    if (!params) {
        AppSnack::error(this, t(BrowsAccountsTexts::numberTooLarge));
        return;
    }
    // Whatever the source of the params, the tenant, level and row code are overwritten and
    // slaveLevel is cleared. Example: a row with accountingCode 1101 at level 1 gives masterLevel
    // 1 and masterCode 1101.
    params->tenantID = tenantID;
    params->masterLevel = level;
    params->masterCode = row->accountingCode;
    params->slaveLevel.reset();
    bloc_->add(BrowsMasterCodeRequested{{*params}});
}

void BrowsAccountsScreen::onMasterRowDoubleTap(int tenantID) {
    const auto params = refreshData(filters_->filters(), tenantID, 0, -1);
    if (!params) {
        AppSnack::error(this, t(BrowsAccountsTexts::numberTooLarge));
        return;
    }
    bloc_->add(BrowsStarted{{*params}});
}

void BrowsAccountsScreen::_createForm(const BrowsAccountsState& state) {
    master_->setRows(state.masterRows);
    // With slaveRows absent the detail table keeps the rows it had.
    if (state.slaveRows) slave_->setRows(*state.slaveRows);
    // Loading wins over failure, and failure over the table. Example: isLoading false with
    // masterFailure "x" shows page 2.
    masterStack_->setCurrentIndex(state.isLoading ? 1 : !state.masterFailure.isEmpty() ? 2 : 0);
    masterFailure_->setText(state.masterFailure);
    const bool slaveShown = state.slaveRows || state.isLoadingSlave || !state.slaveFailure.isEmpty();
    slaveStack_->setVisible(slaveShown);
    slaveStack_->setCurrentIndex(state.isLoadingSlave ? 1 : !state.slaveFailure.isEmpty() ? 2 : 0);
    slaveFailure_->setText(state.slaveFailure);
    // Totals add up only the master rows, in 64-bit integers; detail rows are not counted.
    qint64 debit = 0;
    qint64 credit = 0;
    for (const auto& row : state.masterRows) {
        debit += row->sumDebit;
        credit += row->sumCredit;
    }
    sumDebit_->setText(t(BrowsAccountsTexts::sumDebit) + u": "_s + toCommaSeparated(debit));
    sumCredit_->setText(t(BrowsAccountsTexts::sumCredit) + u": "_s + toCommaSeparated(credit));
}

int BrowsAccountsScreen::masterPage() const {
    return masterStack_->currentIndex();
}

int BrowsAccountsScreen::slavePage() const {
    return slaveStack_->currentIndex();
}

bool BrowsAccountsScreen::slaveShown() const {
    return !slaveStack_->isHidden();
}

QString BrowsAccountsScreen::masterFailureText() const {
    // The failure text is given only while the failure page is showing; otherwise it is empty.
    return masterStack_->currentIndex() == 2 ? masterFailure_->text() : QString();
}

QString BrowsAccountsScreen::slaveFailureText() const {
    return slaveStack_->currentIndex() == 2 ? slaveFailure_->text() : QString();
}

QString BrowsAccountsScreen::totalDebitText() const {
    return sumDebit_->text();
}

QString BrowsAccountsScreen::totalCreditText() const {
    return sumCredit_->text();
}

// The tree gets the loader and a selection callback that logs the chosen node's full account code
// after the selectedLeaf prefix.
BrowsAccountsTreeDialog::BrowsAccountsTreeDialog(std::shared_ptr<AccountTreeLoader> loader, QWidget* parent)
    : QDialog(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(t(BrowsAccountsTexts::treeTitle));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(t(BrowsAccountsTexts::treeTitle), this);
    title->setFont(appFont(AppSizes::title, QFont::Bold));
    bar->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setIcon(materialIcon(u"clear"_s));
    close->setToolTip(t(BrowsAccountsTexts::close));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    layout->addLayout(bar);
    tree_ = new AccountsLazyTree(
        std::move(loader),
        [](std::shared_ptr<AccountNode> node) {
            qInfo().noquote() << QString::fromUtf16(BrowsAccountsTexts::selectedLeaf) + node->fullAccountCode;
        },
        {}, this);
    layout->addWidget(tree_, 1);
}
