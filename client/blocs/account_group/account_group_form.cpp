/*
 * Builds the account group form and keeps it in step with AccountGroupBloc. The constructor lays
 * out the header, the tenant label, the name and description boxes, the kind grid and a hidden
 * kind field. It then subscribes twice to the bloc: once to redraw the body and raise snacks, once
 * to redraw the toolbar on every state. The first event goes out on the first show. Buttons and
 * toolbar actions only add events to the bloc; the inputs change again only when a published state
 * comes back. Opened from the menu, the screen carries a search and never closes itself; opened
 * otherwise, it hands the saved group back and closes its window.
 */
#include "blocs/account_group/account_group_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app_style.h"
#include "blocs/account_group/account_group_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "datamodel/accounting_code_lists.h"
#include "datamodel/tenant.h"

using namespace Qt::StringLiterals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

// Built once on first call. Parent values 1, 2 and 3 and their kinds match the cases of
// parentEntityType, so the checked parent follows the group's kind.
const QList<EntityTypeChoice>& groupEntityTypes() {
    using namespace AccountGroupTexts;
    static const QList<EntityTypeChoice> list{
        {1,
         t(balance),
         {{11, t(currentAssets)},
          {12, t(fixedAssets)},
          {13, t(depreciation)},
          {15, t(currentLiabilities)},
          {16, t(longLiabilities)},
          {17, t(equity)}}},
        {2, t(memo), {{21, t(memo)}, {22, t(memoSide)}}},
        {3, t(profitLoss), {{31, t(income)}, {32, t(expense)}}},
    };
    return list;
}

AccountGroupFormScreen::AccountGroupFormScreen(FormStartState startState,
                                               std::shared_ptr<AccountGroupBloc> bloc,
                                               std::shared_ptr<KEZSearchBloc> searchBloc,
                                               std::shared_ptr<SessionCubit> session, HandBack handBack,
                                               QWidget* parent)
    : QWidget(parent),
      startState_(startState),
      bloc_(std::move(bloc)),
      searchBloc_(std::move(searchBloc)),
      session_(std::move(session)),
      handBack_(std::move(handBack)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);

    toolbar_ = new FormToolbar(this);
    searchController_ = new KEZSearchController(this);
    // Only the menu mode gets a search field; search_ stays null otherwise, and redrawTenant
    // checks for that.
    if (startState_ == FormStartState::showFromMenue) {
        KEZSearchSettings settings;
        settings.controller = searchController_;
        settings.labelText = t(AccountGroupTexts::pick);
        settings.filterFields = {
            SearchDropdownField{{u"entType"_s, t(AccountGroupTexts::typeFilter)}, entityTypes()}};
        // The tenant at construction time; redrawTenant replaces it whenever the session changes.
        settings.extraParams = {{u"tenantID"_s, tenantID()}};
        settings.searchKey = u"accountingCodeGroup"_s;
        settings.searchRowBuilder = [](const SearchRecord& record) -> SearchRowTexts {
            // A record that is not an account group gives empty row texts rather than failing.
            const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record);
            if (!group) return {};
            return {group->accountGroupName, group->description};
        };
        settings.selectedRowBuilder = settings.searchRowBuilder;
        // Picking a result asks the bloc for that group with its own code and tenant, and does not
        // use the record as it arrived from the search.
        settings.returnSelectedValue = [this](const SearchRecord& record) {
            if (const auto group = std::dynamic_pointer_cast<AccountingCodeGroup>(record))
                bloc_->add(RefreshAccountGroup{group->code, group->tenantID});
        };
        search_ = new KEZSearch(searchBloc_, std::move(settings));
        toolbar_->setTrailing(search_);
        layout->addWidget(toolbar_);
    } else {
        // A screen of its own: the title bar holds the toolbar and a close button.
        auto* bar = new QWidget(this);
        // The bar fills its background so the primary color set in its palette shows behind the
        // title, the toolbar and the close button.
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, AppColors::primary);
        palette.setColor(QPalette::WindowText, AppColors::onPrimary);
        bar->setPalette(palette);
        auto* barLayout = new QHBoxLayout(bar);
        auto* title = new QLabel(titleText(), bar);
        title->setFont(appFont(AppSizes::title, QFont::Bold));
        barLayout->addWidget(title);
        barLayout->addWidget(toolbar_, 1);
        auto* close = new QToolButton(bar);
        close->setIcon(materialIcon(u"clear"_s, AppColors::onPrimary));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] { closeScreen(); });
        barLayout->addWidget(close);
        layout->addWidget(bar);
    }

    tenant_ = new QLabel(this);
    tenant_->setFont(appFont(AppSizes::title, QFont::Medium));
    tenant_->setMargin(12);
    tenant_->setAutoFillBackground(true);
    QPalette card = tenant_->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    tenant_->setPalette(card);
    layout->addWidget(tenant_);
    name_ = new LabeledTextBox(t(AccountGroupTexts::name), this);
    layout->addWidget(name_);
    description_ =
        new LabeledTextBox(t(AccountGroupTexts::description), LabeledTextBox::Options{.minLines = 1}, this);
    layout->addWidget(description_);
    layout->addWidget(new QLabel(t(AccountGroupTexts::chooseType), this));
    auto* choiceHolder = new QWidget(this);
    choice_ = new QGridLayout(choiceHolder);
    choice_->setColumnStretch(4, 1);  // the kinds stay together at the start
    layout->addWidget(choiceHolder);
    // Holds the kind as text; redrawChoice overwrites it from each state and leaves it empty when
    // no group is loaded, which save checks before sending.
    entityType_ = new QLineEdit(u"1"_s, this);
    entityType_->hide();
    layout->addStretch(1);

    // The session's role, and with it the tenant, may arrive after the form.
    redrawTenant();
    // Every session change redraws the tenant, so a tenant that arrives after the form still
    // appears in the label and in the search.
    if (session_)
        session_->subscribe(this, [this](const SessionState&, const SessionState&) { redrawTenant(); });

    bloc_->subscribe(
        this,
        BlocView<BaseState<AccountingCodeGroup>>{
            .redrawWhen =
                [](const auto& previous, const auto& next) {
                    // Redraws when inputs must be set or a new group object is published; a kind
                    // change publishes a new object with mustSetData false, so only the choice
                    // grid changes.
                    return next.mustSetData || previous.data != next.data ||
                           (previous.data && next.data && previous.data->entityType != next.data->entityType);
                },
            .redraw = [this](const auto& state) { redrawBody(state); },
            .notifyWhen = [](const auto&, const auto& next) { return !next.message.isEmpty(); },
            .notify =
                [this](const auto& state) {
                    AppSnack::_createMessage(this, state);
                    // The hand-back runs at most once, on the first success that has a group, and
                    // only outside the menu mode.
                    if (startState_ == FormStartState::showFromMenue || handedBack_) return;
                    if (state.messageType != MessageType::success || !state.data) return;
                    handedBack_ = true;
                    const auto saved = state.data;
                    // The second's delay leaves the success snack on screen before the window
                    // closes; the timer is tied to this widget, so it does not fire once the form
                    // is gone.
                    QTimer::singleShot(1000, this, [this, saved] {
                        if (handBack_) handBack_(saved);
                        closeScreen();
                    });
                }});
    // No condition: loading and every other state change redraw the toolbar.
    bloc_->subscribe(this, [this](const auto&, const auto& next) { redrawToolbar(next); });
    // Draws the grid and toolbar of the state already in the bloc, before any event has been
    // handled.
    redrawChoice(bloc_->state());
    redrawToolbar(bloc_->state());
}

QString AccountGroupFormScreen::titleText() {
    return t(AccountGroupTexts::title);
}

void AccountGroupFormScreen::redrawTenant() {
    const auto tenant = session_ ? session_->state().tenant() : nullptr;
    tenant_->setText(tenant && tenant->name ? *tenant->name : t(AccountGroupTexts::noTenant));
    // Keeps the search's tenant filter the same as the tenant shown in the label.
    if (search_) search_->setExtraParams({{u"tenantID"_s, tenantID()}});
}

int AccountGroupFormScreen::tenantID() const {
    const auto tenant = session_ ? session_->state().tenant() : nullptr;
    // 0 when there is no session or no tenant; that value is sent as is in events and records.
    return tenant ? tenant->tenantID : 0;
}

QString AccountGroupFormScreen::entityTypeText() const {
    return entityType_->text();
}

void AccountGroupFormScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // started_ makes the first event go out on the first show only; later shows leave the form as
    // it is.
    if (started_) return;
    started_ = true;
    // Deferred to the event loop so the widget is fully shown before the bloc starts publishing.
    QTimer::singleShot(0, this, [this] {
        if (startState_ == FormStartState::insertFromOtherForm)
            bloc_->add(NewAccountGroup{tenantID()});
        else
            bloc_->add(RefreshAccountGroup{0, tenantID()});
    });
}

void AccountGroupFormScreen::redrawBody(const BaseState<AccountingCodeGroup>& state) {
    if (state.mustSetData && state.data) {
        // Insert mode zeroes currentCode_, so saving in that mode and deleting always use code 0,
        // not the code of the previous group.
        currentCode_ = state.showState == FormShowState::update ? state.data->code : 0;
        name_->setText(state.data->accountGroupName);
        description_->setText(state.data->description);
    }
    redrawChoice(state);
}

void AccountGroupFormScreen::redrawChoice(const BaseState<AccountingCodeGroup>& state) {
    // A keyboard user stays on the chosen button of the row the focus was in.
    const auto holdsFocus = [](const QList<QRadioButton*>& buttons) {
        return std::any_of(buttons.begin(), buttons.end(), [](QRadioButton* b) { return b->hasFocus(); });
    };
    // Focus is read before the buttons are taken down, since it is lost once they are hidden.
    const bool childFocused = holdsFocus(childButtons_);
    const bool parentFocused = holdsFocus(parentButtons_);
    // Later: the button being clicked may be the one that asked for this redraw.
    while (QLayoutItem* item = choice_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    parentButtons_.clear();
    childButtons_.clear();
    // With no group, type 0 has parent 0, so no parent is checked and no kinds are shown.
    const int type = state.data ? state.data->entityType : 0;
    entityType_->setText(state.data ? QString::number(type) : QString());
    int row = 0;
    for (const EntityTypeChoice& parent : groupEntityTypes()) {
        // Created without a parent; addWidget moves the button into the grid's holder widget.
        auto* parentButton = new QRadioButton(parent.label);
        parentButton->setChecked(parentEntityType(type) == parent.value);
        connect(parentButton, &QRadioButton::clicked, this, [this, value = parent.value] {
            bloc_->add(AccountGroupTypeChanged{value, std::nullopt});
        });
        // Each parent has a row of its own across four columns. Only the checked parent lists its
        // kinds below it, three to a row in columns 1 to 3. For parent 1 with six kinds: parent 1
        // on row 0, kinds on rows 1 and 2, parent 2 on row 3, parent 3 on row 4.
        choice_->addWidget(parentButton, row++, 0, 1, 4);
        parentButtons_.append(parentButton);
        if (!parentButton->isChecked()) continue;
        int column = 0;
        for (const auto& [value, label] : parent.children) {
            auto* child = new QRadioButton(label);
            child->setChecked(value == type);
            connect(child, &QRadioButton::clicked, this, [this, parentValue = parent.value, value] {
                bloc_->add(AccountGroupTypeChanged{parentValue, value});
            });
            choice_->addWidget(child, row, column + 1);
            childButtons_.append(child);
            if (++column == 3) {
                column = 0;
                ++row;
            }
        }
        // A last row that is only partly filled still takes its row, so the next parent starts
        // below it. For example, kinds 21 and 22 leave column at 2.
        if (column != 0) ++row;
    }
    // Radio buttons of different rows are exclusive by hand: each row is one choice.
    for (QRadioButton* button : std::as_const(parentButtons_)) button->setAutoExclusive(false);
    for (QRadioButton* button : std::as_const(childButtons_)) button->setAutoExclusive(false);
    // Focus comes back to the checked button of the same group, parent or kind, that held it
    // before the rebuild.
    if (!childFocused && !parentFocused) return;
    for (QRadioButton* button : std::as_const(childFocused ? childButtons_ : parentButtons_))
        if (button->isChecked()) button->setFocus();
}

std::shared_ptr<const AccountingCodeGroup> AccountGroupFormScreen::recordOfInputs(int code) const {
    auto record = std::make_shared<AccountingCodeGroup>();
    record->code = code;
    record->tenantID = tenantID();
    // The name is trimmed but the description is sent as typed; the tenant is taken from the
    // session at save time.
    record->accountGroupName = name_->text().trimmed();
    record->entityType = entityType_->text().toInt();
    record->description = description_->text();
    return record;
}

void AccountGroupFormScreen::save(bool insert, int code) {
    bool ok = false;
    // Only checks that the hidden kind is a number; the parsed value is read again in
    // recordOfInputs.
    entityType_->text().toInt(&ok);
    if (!ok) return;  // no group loaded: no kind to send
    const auto record = recordOfInputs(code);
    if (insert)
        bloc_->add(InsertAccountGroup{record});
    else
        bloc_->add(UpdateAccountGroup{record});
}

QCoro::Task<> AccountGroupFormScreen::confirmDelete() {
    // The screen may be destroyed while the dialog is awaited; self turns null in that case and
    // the event is not sent.
    QPointer<AccountGroupFormScreen> self(this);
    const bool confirmed = co_await showPersianConfirmDialog(this, t(AccountGroupTexts::deleteQuestion),
                                                             t(AccountGroupTexts::deleteConfirm),
                                                             t(AccountGroupTexts::deleteTitle));
    if (!confirmed || !self) co_return;
    // currentCode_ is read after the dialog, so the delete uses the group on show when the user
    // confirms.
    bloc_->add(DeleteAccountGroup{currentCode_, tenantID()});
}

void AccountGroupFormScreen::redrawToolbar(const BaseState<AccountingCodeGroup>& state) {
    // While loading, the toolbar shows only its loading indicator, so no action can be triggered
    // twice.
    if (state.isLoading) {
        toolbar_->showLoading();
        return;
    }
    const bool fromMenu = startState_ == FormStartState::showFromMenue;
    // Save in insert mode sends currentCode_, which redrawBody has set to 0. Save-as-new always
    // inserts with code 0, even from a loaded group.
    const FormToolbar::Action saveInsert{t(FormTexts::save), [this] { save(true, currentCode_); }};
    const FormToolbar::Action saveUpdate{t(FormTexts::save), [this] { save(false, currentCode_); }};
    const FormToolbar::Action saveNew{t(FormTexts::saveNew), [this] { save(true, 0); }};
    const FormToolbar::Action refresh{t(FormTexts::refresh), [this] {
                                          bloc_->add(RefreshAccountGroup{currentCode_, tenantID()});
                                      }};
    const FormToolbar::Action cancel{t(FormTexts::cancel), [this] { closeScreen(); }};
    switch (state.showState) {
        case FormShowState::insert:
            toolbar_->showActions(fromMenu ? QList<FormToolbar::Action>{saveInsert, refresh}
                                           : QList<FormToolbar::Action>{saveInsert, cancel});
            break;
        case FormShowState::update:
            // The menu mode adds new-record and delete actions; the delete action is flagged true
            // and asks for confirmation before any event is sent.
            if (fromMenu)
                toolbar_->showActions(
                    {{t(FormTexts::newRecord), [this] { bloc_->add(NewAccountGroup{tenantID()}); }},
                     saveUpdate,
                     saveNew,
                     {t(FormTexts::remove), [this] { confirmDelete(); }, true},
                     refresh});
            else
                toolbar_->showActions({saveUpdate, saveNew, refresh, cancel});
            break;
        case FormShowState::insertFromOtherForm:
            // The insertFromOtherForm mode gets an empty toolbar.
            toolbar_->showActions({});
            break;
    }
}

void AccountGroupFormScreen::closeScreen() {
    // In the menu mode the form sits inside the main window, so closing is a no-op there;
    // otherwise it closes its top-level window.
    if (startState_ == FormStartState::showFromMenue) return;
    if (QWidget* top = window()) top->close();
}
