/*
 * Shows one book's balance sheet in two scrolling columns, with a band of eight totals below them.
 * A tenant label sits above the sheet, with a failure band that retries and a busy bar. Twenty-one
 * search controllers hold the layout lines: 11 for the first column and 10 for the second. The
 * bloc fills them from loaded layouts, the layout dialog edits them, and saveLayout sends them.
 * The sheet loads on the first show, again when the session's book changes, and on reload. Each
 * bloc state rebuilds the columns and totals unless it is loading.
 */
#include "blocs/accounting_balance/accounting_balance_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/accounting_balance/accounting_balance_texts.h"
#include "blocs/accounting_balance/balance_layout_dialog.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/section_card.h"
#include "datamodel/accounting_code.h"
#include "datamodel/tenant.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

const char16_t* sectionTitle(int entityType) {
    // 17 and any kind not listed get the equity title.
    switch (entityType) {
        case 11:
            return AccountingBalanceTexts::currentAssets;
        case 12:
            return AccountingBalanceTexts::nonCurrentAssets;
        case 13:
            return AccountingBalanceTexts::depreciation;
        case 15:
            return AccountingBalanceTexts::currentLiabilities;
        case 16:
            return AccountingBalanceTexts::nonCurrentLiabilities;
        default:
            return AccountingBalanceTexts::equity;
    }
}

QPushButton* barButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(materialIcon(icon, AppColors::onPrimary), text, parent);
    button->setFlat(true);
    button->setStyleSheet(
        u"QPushButton { color: %1; padding: 4px 10px; }"_s.arg(AppColors::onPrimary.name()));
    return button;
}

// The body widget is sized to the area's width, and area is returned through the reference so the
// caller can place it in its own layout.
QVBoxLayout* scrollingColumn(QWidget* parent, QScrollArea*& area) {
    area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(area);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    area->setWidget(body);
    return layout;
}

void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Widgets are deleted at once, so findChild lookups by object name see only the sheet now
        // on show.
        if (QWidget* widget = item->widget()) delete widget;
        delete item;
    }
}

QString rowTitle(const BalanceData& row) {
    // Code and name joined by a dash, then the balance as plain digits; the subtitle carries the
    // description, left empty when absent, with the remaining debit and credit.
    return row.accountCode + u" - "_s + row.accountName + t(AccountingBalanceTexts::rowBalance) +
           plainReal(row.balance());
}

QString rowSubtitle(const BalanceData& row) {
    return row.accountDescription.value_or(QString()) + t(AccountingBalanceTexts::rowDebit) +
           plainReal(row.remainingDebit()) + t(AccountingBalanceTexts::rowCredit) +
           plainReal(row.remainingCredit());
}

}  // namespace

AccountingBalanceScreen::AccountingBalanceScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), bloc_(services_.bloc) {
    setLayoutDirection(Qt::RightToLeft);
    for (int i = 0; i < 21; ++i) lines_.append(new KEZSearchController(this));

    actions_ = new QWidget(this);
    auto* actionsLayout = new QHBoxLayout(actions_);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    save_ = barButton(t(AccountingBalanceTexts::save), u"save"_s, actions_);
    reload_ = barButton(t(AccountingBalanceTexts::reload), u"refresh"_s, actions_);
    recalculate_ = barButton(t(AccountingBalanceTexts::recalculate), u"calculate"_s, actions_);
    actionsLayout->addWidget(save_);
    actionsLayout->addWidget(reload_);
    actionsLayout->addWidget(recalculate_);
    // Save opens the layout dialog instead of sending anything; the dialog's own save calls
    // saveLayout.
    connect(save_, &QPushButton::clicked, this, [this] { openLayout(); });
    connect(reload_, &QPushButton::clicked, this, [this] { reload(); });
    // The figures are worked out from the book's vouchers on every load.
    connect(recalculate_, &QPushButton::clicked, this, [this] { reload(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    tenant_ = new QLabel(this);
    tenant_->setFixedHeight(40);
    tenant_->setFont(appFont(AppSizes::title, QFont::Medium));
    tenant_->setMargin(8);
    tenant_->setAutoFillBackground(true);
    QPalette card = tenant_->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    tenant_->setPalette(card);
    outer->addWidget(tenant_);

    failureBand_ = new QWidget(this);
    auto* failureLayout = new QHBoxLayout(failureBand_);
    failure_ = new QLabel(failureBand_);
    failure_->setWordWrap(true);
    failure_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    failureLayout->addWidget(failure_, 1);
    retry_ = new QPushButton(materialIcon(u"refresh"_s), t(AccountingBalanceTexts::retry), failureBand_);
    // Asks again for what failed, with or without a book, as the first load did.
    connect(retry_, &QPushButton::clicked, this, [this] { load(); });
    failureLayout->addWidget(retry_);
    failureBand_->hide();
    outer->addWidget(failureBand_);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    progress_->setRange(0, 0);
    progress_->setFixedHeight(4);
    progress_->setTextVisible(false);
    progress_->hide();
    outer->addWidget(progress_);

    // The filter panel is kept for a later use of its inputs, but hidden:
    // neither request carries them, so it would change nothing.
    auto* headings = new QHBoxLayout();
    // Fixed to the filter panel's width, so the headings stay over their columns if the panel is
    // ever shown.
    filterSpace_ = new QWidget(this);
    filterSpace_->setFixedWidth(250);
    filterSpace_->hide();
    headings->addWidget(filterSpace_);
    for (const char16_t* text :
         {AccountingBalanceTexts::assetsHeading, AccountingBalanceTexts::liabilitiesHeading}) {
        auto* heading = new QLabel(t(text), this);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignCenter);
        heading->setFixedHeight(70);
        heading->setFont(appFont(AppSizes::body, QFont::DemiBold));
        headings->addWidget(heading, 1);
    }
    outer->addLayout(headings);

    auto* columns = new QHBoxLayout();
    filters_ = new BrowsFilterPanel(this);
    filters_->setFixedWidth(250);
    filters_->hide();
    columns->addWidget(filters_);
    QScrollArea* assetsArea = nullptr;
    QScrollArea* liabilitiesArea = nullptr;
    assets_ = scrollingColumn(this, assetsArea);
    liabilities_ = scrollingColumn(this, liabilitiesArea);
    columns->addWidget(assetsArea, 1);
    columns->addWidget(liabilitiesArea, 1);
    outer->addLayout(columns, 1);

    auto* band = new QWidget(this);
    band->setFixedHeight(70);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    // Splits the eight totals into parts of three, two and three labels, with stretch 35, 30 and
    // 35. The middle part, set in a bolder font, holds the totals of assets and of liabilities
    // with equity.
    const int parts[3][2] = {{0, 3}, {3, 5}, {5, 8}};
    const int stretch[3] = {35, 30, 35};
    for (int p = 0; p < 3; ++p) {
        auto* part = new QWidget(band);
        auto* partLayout = new QVBoxLayout(part);
        partLayout->setContentsMargins(4, 0, 4, 0);
        partLayout->setSpacing(0);
        for (int i = parts[p][0]; i < parts[p][1]; ++i) {
            auto* label = new QLabel(part);
            label->setFont(appFont(AppSizes::small, p == 1 ? QFont::DemiBold : QFont::Normal));
            partLayout->addWidget(label);
            totals_.append(label);
        }
        bandLayout->addWidget(part, stretch[p]);
    }
    outer->addWidget(band);

    redrawTenant();
    if (services_.session)
        services_.session->subscribe(this, [this](const SessionState&, const SessionState&) {
            redrawTenant();
            // Another book chosen while the sheet is open: its sheet.
            if (started_ && fiscalYearID() != shownBook_) load();
        });
    bloc_->subscribe(
        this, [this](const AccountingBalanceState& previous, const AccountingBalanceState& next) {
            // The serial lets the same notice show again on a second refusal; it appears over the
            // dialog when one is open.
            if (next.noticeSerial != previous.noticeSerial && !next.notice.isEmpty())
                AppSnack::warning(layoutDialog_ ? static_cast<QWidget*>(layoutDialog_) : this, next.notice);
            // Lines are refilled only when the layout serial moves, so other states leave the
            // accounts being picked as they are.
            if (next.layoutSerial != previous.layoutSerial) fillLines(next);
            _createForm(next);
        });
    // Draws the state already in the bloc before the first load.
    _createForm(bloc_->state());
}

QString AccountingBalanceScreen::titleText() {
    return t(AccountingBalanceTexts::title);
}

std::pair<QWidget*, QString> AccountingBalanceScreen::_createSettings() {
    return {new QWidget(), t(AccountingBalanceTexts::settingsTitle)};
}

int AccountingBalanceScreen::tenantID() const {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

std::optional<int> AccountingBalanceScreen::fiscalYearID() const {
    const auto year = services_.session ? services_.session->state().year : nullptr;
    if (!year) return std::nullopt;
    return year->fiscalYearID;
}

void AccountingBalanceScreen::redrawTenant() {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    tenant_->setText(tenant && tenant->name ? *tenant->name : t(AccountingBalanceTexts::noTenant));
}

void AccountingBalanceScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] { load(); });
}

void AccountingBalanceScreen::load() {
    AccountingBalanceId id;
    id.tenantID = tenantID();
    // Remembers the book asked for, so a later session change can tell whether it changed; no book
    // is sent as 0.
    shownBook_ = fiscalYearID();
    id.fiscalYearID = shownBook_.value_or(0);
    // The empty braces fill the empty base struct of the event.
    bloc_->add(LoadAccountingBalance{{}, id});
}

void AccountingBalanceScreen::reload() {
    const auto year = fiscalYearID();
    // Unlike load, reload needs a chosen book and does nothing without one.
    if (!year) return;  // no book chosen: nothing to ask for
    load();
}

void AccountingBalanceScreen::fillLines(const AccountingBalanceState& state) {
    for (int i = 0; i < lines_.size(); ++i) {
        const auto& column = i < 11 ? state.firstColumn : state.secondColumn;
        SearchRecords accounts;
        for (const auto& account : column.value(i < 11 ? i : i - 11)) accounts.append(account);
        lines_[i]->setSelectedItems(accounts);
    }
}

BalanceLayoutDialog* AccountingBalanceScreen::layoutDialog() const {
    return layoutDialog_;
}

BalanceLayoutDialog* AccountingBalanceScreen::openLayout() {
    // Only one dialog at a time: a second click brings the open one forward.
    if (layoutDialog_) {
        layoutDialog_->raise();
        return layoutDialog_;
    }
    auto* dialog = new BalanceLayoutDialog({.lines = lines_,
                                            .newSearchBloc = services_.newSearchBloc,
                                            .tenantID = tenantID(),
                                            .save = [this] { saveLayout(); }},
                                           this);
    // The dialog is deleted when it closes; it gets the screen's own line controllers, so its
    // edits land in lines_ directly.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    layoutDialog_ = dialog;
    dialog->open();
    return dialog;
}

void AccountingBalanceScreen::saveLayout() {
    SaveAccountingBalance event;
    bool named = false;
    for (int i = 0; i < lines_.size(); ++i) {
        QList<AccountingCodeId> line;
        // Records that are not accounting codes are skipped; the empty lines are still sent, so
        // each column keeps its positions.
        for (const auto& record : lines_[i]->selectedItems())
            if (const auto account = std::dynamic_pointer_cast<AccountingCode>(record))
                line.append(AccountingCodeId::of(*account));
        named |= !line.isEmpty();
        (i < 11 ? event.firstColumn : event.secondColumn).append(line);
    }
    // The event is sent even when every line is empty, so the bloc can refuse it with its notice.
    bloc_->add(std::move(event));
    // An empty layout is refused with a notice, said on the dialog left open.
    if (named && layoutDialog_) layoutDialog_->accept();
}

void AccountingBalanceScreen::_createForm(const AccountingBalanceState& state) {
    // The busy bar and the failure band follow every state, including loading ones.
    progress_->setVisible(state.isLoading);
    failure_->setText(state.failure);
    failureBand_->setVisible(!state.failure.isEmpty());
    if (state.isLoading) return;  // the rows on show stay until the reply
    // The sheet is kept in sheet_ for the totals below; each non-loading state rebuilds both
    // columns from scratch.
    sheet_ = buildBalanceSheet(state.balanceData);
    clearLayout(assets_);
    clearLayout(liabilities_);
    for (const BalanceSheet::Section& section : sheet_.sections) {
        auto* content = new QWidget();
        auto* contentLayout = new QVBoxLayout(content);
        for (const BalanceSheet::Group& group : section.groups) {
            auto* rows = new QWidget();
            auto* rowsLayout = new QVBoxLayout(rows);
            for (const auto& row : group.rows) {
                auto* entry = new QWidget(rows);
                entry->setObjectName(u"balanceRow"_s);
                auto* entryLayout = new QVBoxLayout(entry);
                entryLayout->setContentsMargins(4, 2, 4, 2);
                entryLayout->setSpacing(0);
                auto* title = new QLabel(rowTitle(*row), entry);
                title->setObjectName(u"rowTitle"_s);
                auto* subtitle = new QLabel(rowSubtitle(*row), entry);
                subtitle->setObjectName(u"rowSubtitle"_s);
                subtitle->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
                entryLayout->addWidget(title);
                entryLayout->addWidget(subtitle);
                rowsLayout->addWidget(entry);
            }
            auto* groupCard = new SectionCard(group.name, rows);
            groupCard->setObjectName(u"groupCard"_s);
            groupCard->setAccessibleName(group.name);
            contentLayout->addWidget(groupCard);
        }
        auto* sectionCard = new SectionCard(t(sectionTitle(section.entityType)), content);
        // Object names such as section11 are what sectionTitles, groupTitles and rowTexts search
        // for.
        sectionCard->setObjectName(u"section%1"_s.arg(section.entityType));
        (section.entityType < 15 ? assets_ : liabilities_)->addWidget(sectionCard);
    }
    assets_->addStretch(1);
    liabilities_->addStretch(1);

    const auto money = [](double value) { return toCommaSeparated(value); };
    const QStringList texts{
        t(AccountingBalanceTexts::totalCurrentAssets) + money(sheet_.total(11)),
        t(AccountingBalanceTexts::totalNonCurrentAssets) + money(sheet_.total(12)),
        t(AccountingBalanceTexts::totalDepreciation) + money(sheet_.total(13)) +
            t(AccountingBalanceTexts::closingParen),
        t(AccountingBalanceTexts::totalAssets) + money(sheet_.totalAssets()),
        t(AccountingBalanceTexts::totalLiabilitiesAndEquity) + money(sheet_.totalLiabilitiesAndEquity()),
        t(AccountingBalanceTexts::totalCurrentLiabilities) + money(sheet_.total(15)),
        t(AccountingBalanceTexts::totalNonCurrentLiabilities) + money(sheet_.total(16)),
        t(AccountingBalanceTexts::totalEquity) + money(sheet_.total(17))};
    // value yields an empty text for any label past the list's end.
    for (int i = 0; i < totals_.size(); ++i) totals_[i]->setText(texts.value(i));
}

QString AccountingBalanceScreen::failureText() const {
    // Empty while the band is hidden, even if the label still holds an old text.
    return failureBand_->isHidden() ? QString() : failure_->text();
}

bool AccountingBalanceScreen::isShowingProgress() const {
    return !progress_->isHidden();
}

QStringList AccountingBalanceScreen::totalsTexts() const {
    QStringList texts;
    for (const QLabel* label : totals_) texts.append(label->text());
    return texts;
}

QStringList AccountingBalanceScreen::sectionTitles() const {
    QStringList titles;
    // Follows the order of kBalanceSectionTypes and lists only the sections the current sheet has.
    for (const int type : kBalanceSectionTypes)
        if (findChild<SectionCard*>(u"section%1"_s.arg(type))) titles.append(t(sectionTitle(type)));
    return titles;
}

QStringList AccountingBalanceScreen::groupTitles(int entityType) const {
    QStringList titles;
    const auto* section = findChild<SectionCard*>(u"section%1"_s.arg(entityType));
    if (!section) return titles;
    // Group names are read back from the accessible name set when each card was built.
    for (const SectionCard* group : section->findChildren<SectionCard*>(u"groupCard"_s))
        titles.append(group->accessibleName());
    return titles;
}

QStringList AccountingBalanceScreen::rowTexts(int entityType) const {
    QStringList texts;
    const auto* section = findChild<SectionCard*>(u"section%1"_s.arg(entityType));
    if (!section) return texts;
    for (const QWidget* entry : section->findChildren<QWidget*>(u"balanceRow"_s)) {
        const auto* title = entry->findChild<QLabel*>(u"rowTitle"_s);
        const auto* subtitle = entry->findChild<QLabel*>(u"rowSubtitle"_s);
        // Each row gives its title and subtitle joined by a newline; an entry missing either label
        // is skipped.
        if (title && subtitle) texts.append(title->text() + u'\n' + subtitle->text());
    }
    return texts;
}
