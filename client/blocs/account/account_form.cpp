/*
 * Builds the account form: a toolbar holding an account picker, a tenant banner, level and nature
 * dropdowns, a parent search for levels 2 to 4, a code box prefixed with the parent's full code, a
 * name box, a group search for level 1, and a description box. User actions become events on the
 * bloc. Two subscriptions redraw the screen: one refills the inputs and shows messages, the other
 * swaps the toolbar between its spinner and its actions. The first load is posted on the first
 * show, and save reads the inputs back into a new AccountingCode.
 */
#include "blocs/account/account_form.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/account/account_texts.h"
#include "blocs/account_group/account_group_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labele_attached_textbox.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/section_card.h"
#include "datamodel/accounting_code_group.h"
#include "datamodel/accounting_code_lists.h"
#include "datamodel/tenant.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The picked row uses spaced separators and the list row below uses a bare colon; a record of any
// other type gives empty texts.
SearchRowTexts groupPickedRow(const SearchRecord& record) {
    const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
    if (!group) return {};
    return {QString::number(group->code) + u" : "_s + group->accountGroupName, group->description};
}

SearchRowTexts groupSearchRow(const SearchRecord& record) {
    const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
    if (!group) return {};
    return {QString::number(group->code) + u':' + group->accountGroupName, group->description};
}

// Example: code 12, name Cash and full code 1012 read as "12 : Cash : 1012" on the first line.
SearchRowTexts accountPickedRow(const SearchRecord& record) {
    const auto account = std::dynamic_pointer_cast<AccountingCode>(record);
    if (!account) return {};
    return {account->accountCode + u" : "_s + account->accountName + u" : "_s + account->accountFullCode(),
            account->description + u" - "_s + account->accountFullName()};
}

SearchRowTexts accountSearchRow(const SearchRecord& record) {
    const auto account = std::dynamic_pointer_cast<AccountingCode>(record);
    if (!account) return {};
    const QString nature = accountNatureWord(account->accountStateCode);
    return {accountLevelWord(account->accountTypeCode) + u" - "_s + account->accountCode + u" - "_s +
                account->accountName + u" - "_s + account->accountFullCode(),
            // Without a nature the row says nothing of it rather than a wrong word.
            (nature.isEmpty() ? QString() : nature + u" - "_s) + account->description + u" : "_s +
                account->accountFullName()};
}

// Only the first selected item counts; an empty selection, or an item of another type, gives null.
template <typename T>
std::shared_ptr<T> firstOf(const KEZSearchController* controller) {
    const auto& items = controller->selectedItems();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<T>(items.first());
}

}  // namespace

SearchRowTexts accountSearchRowTexts(const SearchRecord& record) {
    return accountSearchRow(record);
}

SearchRowTexts pickedAccountTexts(const SearchRecord& record) {
    const auto account = std::dynamic_pointer_cast<AccountingCode>(record);
    if (!account) return {};
    return {account->accountFullCode() + u" - "_s + account->accountName, std::nullopt};
}

// 2 and 3 have their own words; 4 and above all read as level 4, and 1, 0 or negative codes read
// as level 1.
QString accountLevelWord(int accountTypeCode) {
    switch (accountTypeCode) {
        case 2:
            return t(AccountTexts::level2Word);
        case 3:
            return t(AccountTexts::level3Word);
        default:
            return accountTypeCode >= 4 ? t(AccountTexts::level4Word) : t(AccountTexts::level1Word);
    }
}

QString accountNatureWord(std::optional<int> accountStateCode) {
    return accountStateName(accountStateCode);
}

AccountFormScreen::AccountFormScreen(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), bloc_(services_.bloc) {
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);

    toolbar_ = new FormToolbar(this);
    searchController_ = new KEZSearchController(this);
    parentController_ = new KEZSearchController(this);
    groupController_ = new KEZSearchController(this);
    {
        KEZSearchSettings settings;
        settings.controller = searchController_;
        settings.labelText = t(AccountTexts::pick);
        settings.searchKey = u"accountingCode"_s;
        settings.filterFields = {
            SearchDropdownField{{u"accType"_s, t(AccountTexts::level)}, accountTypes()},
            SearchDropdownField{{u"accState"_s, t(AccountTexts::stateFilter)}, accountStates()}};
        settings.searchRowBuilder = accountSearchRow;
        settings.searchType = SearchType::searchButton;
        // The pick is not shown as it is: its id and tenant are sent as a refresh, so the form
        // fills from the stored account.
        settings.returnSelectedValue = [this](const SearchRecord& record) {
            if (const auto account = std::dynamic_pointer_cast<AccountingCode>(record))
                bloc_->add(RefreshAccount{account->accountID, account->tenantID});
        };
        search_ = new KEZSearch(services_.newSearchBloc(), std::move(settings));
        toolbar_->setTrailing(search_);
    }
    outer->addWidget(toolbar_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    tenant_ = new QLabel(body);
    tenant_->setFont(appFont(AppSizes::title, QFont::Medium));
    tenant_->setMargin(12);
    tenant_->setAutoFillBackground(true);
    QPalette card = tenant_->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    tenant_->setPalette(card);
    layout->addWidget(tenant_);

    level_ = new LabeledDropdown(t(AccountTexts::level), accountTypes(), t(AccountTexts::levelHint), body);
    // Starting at level 1 gives level index 0, so the group section shows and the parent section
    // stays hidden.
    level_->setText(u"1"_s);
    // Sections switch at once, before the bloc answers; the bloc then records the new level on the
    // held account.
    connect(level_, &LabeledDropdown::valueChosen, this, [this](int value) {
        levelIndex_ = levelIndexOf(value);
        redrawSections();
        bloc_->add(AccountTypeChanged{value});
    });
    layout->addWidget(level_);

    {
        KEZSearchSettings settings;
        settings.controller = parentController_;
        settings.labelText = t(AccountTexts::parent);
        settings.searchKey = u"accountingCode"_s;
        settings.filterFields = {
            SearchDropdownField{{u"accState"_s, t(AccountTexts::balanceFilter)}, accountStates()}};
        settings.searchType = SearchType::autocompleteSearch;
        settings.searchRowBuilder = accountSearchRow;
        settings.selectedRowBuilder = accountPickedRow;
        settings.returnSelectedValue = [this](const SearchRecord& record) {
            if (const auto account = std::dynamic_pointer_cast<AccountingCode>(record))
                bloc_->add(ParentAccountChanged{account});
        };
        parentSearch_ = new KEZSearch(services_.newSearchBloc(), std::move(settings));
        parentSection_ = new SectionCard(t(AccountTexts::parent), parentSearch_, {}, {}, 13, body);
        layout->addWidget(parentSection_);
    }
    code_ = new LabeleAttachedTextbox(QString(), t(AccountTexts::fullCode), body);
    layout->addWidget(code_);
    name_ = new LabeledTextBox(t(AccountTexts::name), body);
    layout->addWidget(name_);
    nature_ =
        new LabeledDropdown(t(AccountTexts::nature), accountStates(), t(AccountTexts::natureHint), body);
    nature_->setText(u"1"_s);
    layout->addWidget(nature_);
    {
        KEZSearchSettings settings;
        settings.controller = groupController_;
        settings.labelText = t(AccountTexts::group);
        settings.searchKey = u"accountingCodeGroup"_s;
        settings.filterFields = {
            SearchDropdownField{{u"entType"_s, t(AccountTexts::groupTypeFilter)}, entityTypes()}};
        settings.searchType = SearchType::autocompleteSearch;
        settings.searchRowBuilder = groupSearchRow;
        settings.selectedRowBuilder = groupPickedRow;
        settings.showAddButton = true;
        // The group form may answer after this screen is gone: the QPointer turns that answer into
        // a no-op, and a null group leaves the selection as it was.
        settings.onAdd = [this] {
            if (!services_.openGroupForm) return;
            QPointer<AccountFormScreen> self(this);
            services_.openGroupForm([self](std::shared_ptr<const AccountingCodeGroup> group) {
                if (!self || !group) return;
                self->groupController_->setSelectedItems({std::make_shared<AccountingCodeGroup>(*group)});
            });
        };
        groupSearch_ = new KEZSearch(services_.newSearchBloc(), std::move(settings));
        groupSection_ = new SectionCard(t(AccountTexts::group), groupSearch_, {}, {}, 13, body);
        layout->addWidget(groupSection_);
    }
    description_ =
        new LabeledTextBox(t(AccountTexts::description), LabeledTextBox::Options{.minLines = 1}, body);
    layout->addWidget(description_);
    layout->addStretch(1);

    // Any change of parent, whether picked by the user or set by a load, recomputes the code
    // prefix.
    connect(parentController_, &KEZSearchController::changed, this, [this] { redrawCodePrefix(); });

    redrawTenant();
    // Without a session the banner shows the no-tenant text and tenant id 0 goes to every search.
    if (services_.session)
        services_.session->subscribe(this,
                                     [this](const SessionState&, const SessionState&) { redrawTenant(); });

    // The form starts from its own empty inputs, not from what an earlier
    // visit left in the app-wide holder: the load sent on opening fills them.
    bloc_->subscribe(this,
                     BlocView<AccountingCodeState>{
                         .redrawWhen =
                             [](const auto& previous, const auto& next) {
                                 // Loading states never redraw and states that must set data
                                 // always do. Otherwise the inputs redraw only when the account
                                 // appears or goes, or when its level or full code changes, for
                                 // example after a parent change.
                                 if (next.isLoading) return false;
                                 if (next.mustSetData) return true;
                                 if (!previous.data || !next.data) return previous.data != next.data;
                                 return previous.data->accountTypeCode != next.data->accountTypeCode ||
                                        previous.data->accountFullCode() != next.data->accountFullCode();
                             },
                         .redraw = [this](const auto& state) { redrawBody(state); },
                         .notifyWhen = [](const auto&, const auto& next) { return !next.message.isEmpty(); },
                         .notify = [this](const auto& state) { AppSnack::_createMessage(this, state); }});
    // Only a change of loading or mode touches the toolbar, so a state that only carries a message
    // leaves the buttons as they were.
    bloc_->subscribe(this, [this](const auto& previous, const auto& next) {
        if (previous.isLoading != next.isLoading || previous.showState != next.showState) redrawToolbar(next);
    });
    toolbar_->showLoading();  // until the first load answers
    redrawSections();
}

QString AccountFormScreen::titleText() {
    return t(AccountTexts::title);
}

// Example: level 2 gives 1, 3 gives 2, 4 gives 3; 1, 0, 5 or anything else gives 0, which means no
// parent.
int AccountFormScreen::levelIndexOf(int level) {
    return level >= 2 && level <= 4 ? level - 1 : 0;
}

// 0 when there is no session or no tenant is chosen.
int AccountFormScreen::tenantID() const {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

int AccountFormScreen::fiscalYearID() const {
    const auto year = services_.session ? services_.session->state().year : nullptr;
    return year ? year->fiscalYearID : 0;
}

void AccountFormScreen::redrawTenant() {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    tenant_->setText(tenant && tenant->name ? *tenant->name : t(AccountGroupTexts::noTenant));
    const int tenant_id = tenantID();
    // The account picker always searches with acountType 0; the parent search uses the level
    // index, so level 3 sends 2.
    search_->setExtraParams({{u"acountType"_s, 0}, {u"tenantID"_s, tenant_id}});
    parentSearch_->setExtraParams({{u"acountType"_s, levelIndex_}, {u"tenantID"_s, tenant_id}});
    groupSearch_->setExtraParams({{u"tenantID"_s, tenant_id}});
}

// The load is sent once per screen, through a zero timer so that it runs after the show has
// finished; id 0 asks for the empty form.
void AccountFormScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] { bloc_->add(RefreshAccount{0, tenantID()}); });
}

// levelIndex_ is reset to 0 and then taken from the source the state names: an update-mode fill
// takes the account's level, an insert-mode fill keeps the dropdown's level, a parent change
// re-reads the dropdown, and a type change takes the held account's level.
void AccountFormScreen::redrawBody(const AccountingCodeState& state) {
    levelIndex_ = 0;
    if (state.mustSetData && state.data) {
        const AccountingCode& account = *state.data;
        if (state.showState == FormShowState::update) {
            levelIndex_ = levelIndexOf(account.accountTypeCode);
            description_->setText(account.description);
            code_->setText(account.accountCode);
            name_->setText(account.accountName);
            level_->setText(QString::number(account.accountTypeCode));
            // An account without a nature leaves the dropdown empty, and save then refuses it as
            // missing.
            nature_->setText(account.accountStateCode ? QString::number(*account.accountStateCode)
                                                      : QString());
            // Kept so that save and refresh send this id back.
            currentAccountID_ = account.accountID;
            parentController_->setSelectedItems(
                account.parentAccountingCode ? SearchRecords{account.parentAccountingCode} : SearchRecords{});
            groupController_->setSelectedItems(
                account.accountingCodeGroup ? SearchRecords{account.accountingCodeGroup} : SearchRecords{});
        } else {
            // Example: after a level-3 account is shown, New clears the inputs but keeps level 3,
            // so the parent section stays visible with no parent chosen.
            code_->setText(QString());
            name_->setText(QString());
            description_->setText(QString());
            levelIndex_ = levelIndexOf(level_->text().toInt());
            currentAccountID_ = 0;
            nature_->setText(u"1"_s);
            parentController_->setSelectedItems({});
            groupController_->setSelectedItems({});
        }
    } else if (state.eventType == AccountingCodeEventSource::parentChanged) {
        levelIndex_ = levelIndexOf(level_->text().toInt());
    } else if (state.eventType == AccountingCodeEventSource::typeChanged && state.data) {
        levelIndex_ = levelIndexOf(state.data->accountTypeCode);
    }
    redrawSections();
}

// Exactly one section shows: parent for index 1 to 3, group for index 0. The parent search is
// scoped again to the current level.
void AccountFormScreen::redrawSections() {
    parentSection_->setVisible(levelIndex_ != 0);
    groupSection_->setVisible(levelIndex_ == 0);
    parentSearch_->setExtraParams({{u"acountType"_s, levelIndex_}, {u"tenantID"_s, tenantID()}});
    redrawCodePrefix();
}

void AccountFormScreen::redrawCodePrefix() {
    const auto parent = firstOf<AccountingCode>(parentController_);
    // A prefix appears only at level 2 and up with a parent chosen; for example, a parent whose
    // full code is 10 puts 10 before the typed code.
    code_->setPrefix(levelIndex_ >= 1 && parent ? parent->accountFullCode() : QString());
}

// Checks run in order: both numbers readable, nature present, then a parent for level 2 and up.
// The first check that fails shows a warning and nothing is sent. Inserts pass accountID 0.
void AccountFormScreen::save(bool insert, int accountID) {
    bool levelOk = false;
    bool natureOk = false;
    const int level = level_->text().toInt(&levelOk);
    const QString natureText = nature_->text();
    const int nature = natureText.toInt(&natureOk);
    // An empty nature passes here so that the next check can report it as missing; text that is
    // not a number stops here.
    if (!levelOk || (!natureOk && !natureText.isEmpty())) {
        AppSnack::warning(this, t(AccountTexts::levelOrNatureNotNumber));
        return;
    }
    if (!natureOk) {  // a loaded account without a nature
        AppSnack::warning(this, t(AccountTexts::natureMissing));
        return;
    }
    const auto parent = firstOf<AccountingCode>(parentController_);
    if (level >= 2 && !parent) {
        AppSnack::warning(this, t(AccountTexts::parentMissing));
        return;
    }
    const auto group = firstOf<AccountingCodeGroup>(groupController_);
    auto record = std::make_shared<AccountingCode>();
    record->accountID = accountID;
    record->accountCode = code_->text().trimmed();
    record->accountName = name_->text().trimmed();
    record->accountTypeCode = level;
    record->tenantID = tenantID();
    // Level 1 sends 0; for level 2 and up the parent check above ensures that parent is not null.
    record->parentAccountID = level >= 2 ? parent->accountID : 0;
    record->formalType = 0;
    record->relatedObjCode = 0;
    record->description = description_->text();
    // A group still selected is sent even when its section is hidden; no group sends nullopt.
    record->accountGroupCode = group ? std::optional<int>(group->code) : std::nullopt;
    record->accountStateCode = nature;
    if (insert)
        bloc_->add(InsertAccount{record});
    else
        bloc_->add(UpdateAccount{record});
}

void AccountFormScreen::redrawToolbar(const AccountingCodeState& state) {
    if (state.isLoading) {
        toolbar_->showLoading();
        return;
    }
    // The refresh reads currentAccountID_ when clicked, so it reloads the shown account in update
    // mode and id 0, the empty form, in insert mode.
    const FormToolbar::Action refresh{t(FormTexts::refresh), [this] {
                                          bloc_->add(RefreshAccount{currentAccountID_, tenantID()});
                                      }};
    const FormToolbar::Action tree{
        t(AccountTexts::tree), [this] {
            if (!services_.openTree) return;
            // The tree may answer after this screen is gone; the QPointer then drops the answer.
            QPointer<AccountFormScreen> self(this);
            services_.openTree(this, tenantID(), fiscalYearID(), [self](int accountID) {
                if (self) self->bloc_->add(RefreshAccount{accountID, self->tenantID()});
            });
        }};
    switch (state.showState) {
        case FormShowState::insert:
            toolbar_->showActions({{t(FormTexts::save), [this] { save(true, 0); }}, refresh, tree});
            break;
        case FormShowState::update:
            toolbar_->showActions({{t(FormTexts::newRecord), [this] { bloc_->add(NewAccount{}); }},
                                   {t(FormTexts::save), [this] { save(false, currentAccountID_); }},
                                   {t(FormTexts::saveNew), [this] { save(true, 0); }},
                                   refresh,
                                   tree});
            break;
        case FormShowState::insertFromOtherForm:
            toolbar_->showActions({});
            break;
    }
}
