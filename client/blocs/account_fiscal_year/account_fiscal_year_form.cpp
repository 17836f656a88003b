/*
 * Builds the fiscal year form and ties it to its bloc and to the session. The constructor lays out
 * the toolbar with a book search, the tenant label, the name, the start and end dates, the
 * description and an optional year-end panel. It then subscribes to the bloc twice: once to refill
 * the inputs and show snacks, and once to rebuild the toolbar for the current mode. The first show
 * asks for the default book; toolbar actions and search picks turn the inputs into events, and
 * successful saves or deletes reload the session's roles. The tenant id is read from the session
 * each time it is needed.
 */
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/account_fiscal_year/account_fiscal_year_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "datamodel/tenant.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {
// Converts the UTF-16 text constants to QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

AccountFiscalYearFormScreen::AccountFiscalYearFormScreen(std::shared_ptr<AccountFiscalYearBloc> bloc,
                                                         std::shared_ptr<KEZSearchBloc> searchBloc,
                                                         std::shared_ptr<SessionCubit> session,
                                                         std::optional<BookYearEndPanel::Services> yearEnd,
                                                         QWidget* parent)
    : QWidget(parent),
      bloc_(std::move(bloc)),
      searchBloc_(std::move(searchBloc)),
      session_(std::move(session)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);

    toolbar_ = new FormToolbar(this);
    searchController_ = new KEZSearchController(this);
    KEZSearchSettings settings;
    settings.controller = searchController_;
    settings.labelText = t(FiscalYearTexts::pick);
    // Read now, so it may be 0 before the session has a tenant; redrawTenant replaces it whenever
    // the session changes.
    settings.extraParams = {{u"tenantID"_s, tenantID()}};
    settings.searchKey = u"accountingFiscalYear"_s;
    // A row reads as the name, then the from and to words around the start and end dates in dashed
    // Persian form, with the description as the second text. A record that is not a fiscal year
    // gets empty texts.
    settings.searchRowBuilder = [](const SearchRecord& record) -> SearchRowTexts {
        const auto year = std::dynamic_pointer_cast<AccountingFiscalYear>(record);
        if (!year) return {};
        return {year->name + t(FiscalYearTexts::from) + toPersianDateWithDash(year->startDateOrNow()) +
                    t(FiscalYearTexts::to) + toPersianDateWithDash(year->endDateOrNow()),
                year->description};
    };
    settings.selectedRowBuilder = settings.searchRowBuilder;
    // Picking a book refreshes it by its id; the bloc's refresh counter drops the replies of
    // earlier picks.
    settings.returnSelectedValue = [this](const SearchRecord& record) {
        if (const auto year = std::dynamic_pointer_cast<AccountingFiscalYear>(record))
            bloc_->add(RefreshAccountFiscalYear{year->fiscalYearID, tenantID()});
    };
    search_ = new KEZSearch(searchBloc_, std::move(settings));
    toolbar_->setTrailing(search_);
    layout->addWidget(toolbar_);

    tenant_ = new QLabel(this);
    tenant_->setFont(appFont(AppSizes::title, QFont::Medium));
    tenant_->setMargin(12);
    tenant_->setAutoFillBackground(true);
    QPalette card = tenant_->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    tenant_->setPalette(card);
    layout->addWidget(tenant_);
    name_ = new LabeledTextBox(t(FiscalYearTexts::name), this);
    layout->addWidget(name_);
    auto* dates = new QHBoxLayout;
    start_ = new PersianDateController(this);
    end_ = new PersianDateController(this);
    startField_ = new PersianDateField(t(FiscalYearTexts::start), start_, std::nullopt, std::nullopt, this);
    endField_ = new PersianDateField(t(FiscalYearTexts::end), end_, std::nullopt, std::nullopt, this);
    dates->addWidget(startField_, 1);
    dates->addWidget(endField_, 1);
    layout->addLayout(dates);
    description_ =
        new LabeledTextBox(t(FiscalYearTexts::description), LabeledTextBox::Options{.minLines = 1}, this);
    layout->addWidget(description_);
    if (yearEnd) {
        // The panel shows the lock and closed state the server answers; the
        // inputs keep what is typed in them.
        yearEnd_ = new BookYearEndPanel(std::move(*yearEnd), this);
        layout->addWidget(yearEnd_);
    }
    layout->addStretch(1);

    // The session's role, and with it the tenant, may arrive after the form.
    redrawTenant();
    // Without a session the label keeps the no-tenant text and tenantID returns 0.
    if (session_)
        session_->subscribe(this, [this](const SessionState&, const SessionState&) { redrawTenant(); });

    bloc_->subscribe(
        this,
        BlocView<BaseState<AccountingFiscalYear>>{
            .redrawWhen =
                [](const auto& previous, const auto& next) {
                    // Redraws when the bloc asks for it, when the book object changes, or when the
                    // book's tenant differs. redrawBody still returns early unless mustSetData is
                    // set, so only that case writes the inputs.
                    return next.mustSetData || previous.data != next.data ||
                           (previous.data && next.data && previous.data->tenantID != next.data->tenantID);
                },
            .redraw = [this](const auto& state) { redrawBody(state); },
            .notifyWhen = [](const auto&, const auto& next) { return !next.message.isEmpty(); },
            .notify =
                [this](const auto& state) {
                    // Only states with a message reach this point, so loading and refill states,
                    // whose messages are empty, show no snack.
                    AppSnack::_createMessage(this, state);
                    // A stored or deleted book changes what the role selector lists.
                    if (state.messageType == MessageType::success && session_ &&
                        state.message != t(FiscalYearTexts::creating))
                        session_->add(LoadRolesAndPermissions{});
                }});
    // This second subscription has no filter, so the toolbar is rebuilt on every state and loading
    // swaps the actions for the loading view and back. The direct call sets the toolbar before any
    // state arrives.
    bloc_->subscribe(this, [this](const auto&, const auto& next) { redrawToolbar(next); });
    redrawToolbar(bloc_->state());
}

QString AccountFiscalYearFormScreen::titleText() {
    return t(FiscalYearTexts::title);
}

void AccountFiscalYearFormScreen::redrawTenant() {
    const auto tenant = session_ ? session_->state().tenant() : nullptr;
    tenant_->setText(tenant && tenant->name ? t(FiscalYearTexts::owner) + *tenant->name
                                            : t(FiscalYearTexts::noTenant));
    // Keeps the search scoped to the tenant now in the session.
    if (search_) search_->setExtraParams({{u"tenantID"_s, tenantID()}});
}

int AccountFiscalYearFormScreen::tenantID() const {
    const auto tenant = session_ ? session_->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

void AccountFiscalYearFormScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    // Deferred by a zero timer so the event is added after the show completes. ID 0 asks for the
    // book to show first, and started_ keeps later shows from reloading.
    QTimer::singleShot(0, this, [this] { bloc_->add(RefreshAccountFiscalYear{0, tenantID()}); });
}

void AccountFiscalYearFormScreen::redrawBody(const BaseState<AccountingFiscalYear>& state) {
    if (!state.mustSetData || !state.data) return;
    // Only an update-mode state keeps the book's id; in insert mode it is 0.
    currentID_ = state.showState == FormShowState::update ? state.data->fiscalYearID : 0;
    // The record's dates; a fresh record reads today for both.
    auto record = std::const_pointer_cast<AccountingFiscalYear>(state.data);
    name_->setText(record->name);
    start_->setDateTime(record->startDateOrNow());
    end_->setDateTime(record->endDateOrNow());
    description_->setText(record->description);
    // The year-end panel gets the book only in update mode; a fresh book hands it null.
    if (yearEnd_) yearEnd_->showYear(currentID_ != 0 ? state.data : nullptr);
}

std::shared_ptr<const AccountingFiscalYear> AccountFiscalYearFormScreen::recordOfInputs(
    int id, bool trimDescription) const {
    // The tenant comes from the session, not from the shown book. The name is always trimmed, and
    // the description only when asked.
    auto record = std::make_shared<AccountingFiscalYear>();
    record->fiscalYearID = id;
    record->tenantID = tenantID();
    record->name = name_->text().trimmed();
    record->startDate = start_->toDateTime();
    record->endDate = end_->toDateTime();
    record->description = trimDescription ? description_->text().trimmed() : description_->text();
    return record;
}

QCoro::Task<> AccountFiscalYearFormScreen::confirmDelete() {
    // The dialog is awaited, so the form may be destroyed meanwhile; the QPointer is null then and
    // the delete is skipped.
    QPointer<AccountFiscalYearFormScreen> self(this);
    const bool confirmed =
        co_await showPersianConfirmDialog(this, t(FiscalYearTexts::deleteQuestion),
                                          t(FiscalYearTexts::deleteConfirm), t(FiscalYearTexts::deleteTitle));
    if (!confirmed || !self) co_return;
    // Deletes the book whose id is current when the dialog closes.
    bloc_->add(DeleteAccountFiscalYear{currentID_, tenantID()});
}

void AccountFiscalYearFormScreen::redrawToolbar(const BaseState<AccountingFiscalYear>& state) {
    // While a call runs the toolbar shows only its loading view, so no action can be pressed
    // mid-call.
    if (state.isLoading) {
        toolbar_->showLoading();
        return;
    }
    const FormToolbar::Action refresh{t(FormTexts::refresh), [this] {
                                          bloc_->add(RefreshAccountFiscalYear{currentID_, tenantID()});
                                      }};
    switch (state.showState) {
        case FormShowState::insert:
            toolbar_->showActions(
                {{t(FormTexts::save),
                  [this] { bloc_->add(InsertAccountFiscalYear{recordOfInputs(currentID_, true)}); }},
                 refresh});
            break;
        case FormShowState::update:
            toolbar_->showActions(
                {{t(FormTexts::newRecord), [this] { bloc_->add(NewAccountFiscalYear{tenantID()}); }},
                 {t(FormTexts::save),
                  [this] { bloc_->add(UpdateAccountFiscalYear{recordOfInputs(currentID_, true)}); }},
                 {t(FormTexts::saveNew),
                  [this] { bloc_->add(InsertAccountFiscalYear{recordOfInputs(0, false)}); }},
                 {t(FormTexts::remove), [this] { confirmDelete(); }, true},
                 refresh});
            break;
        // A form opened from another form shows no actions.
        case FormShowState::insertFromOtherForm:
            toolbar_->showActions({});
            break;
    }
}
