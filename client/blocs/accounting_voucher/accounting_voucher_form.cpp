/*
 * Builds the voucher form screen and keeps it in step with two holders: bloc_ for the header and
 * linesBloc_ for the line table, which is fed through ShowVoucherLines. Changes in bloc_'s state
 * redraw the header fields, the toolbar, the void or lock band and the created and certified
 * labels. User actions go through afterLine, which first settles any unsaved table line and only
 * then adds an event. Session changes redraw the book label, the date range and the search
 * parameters, and they reload or reset the voucher when the role or the book changes. The first
 * load is sent once, on the first show.
 */
#include "blocs/accounting_voucher/accounting_voucher_form.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/accounting_voucher/paste_lines_dialog.h"
#include "blocs/audit_trail/audit_trail_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/orgchart_point.h"
#include "datamodel/orgchart_position.h"
#include "datamodel/personnel.h"
#include "datamodel/point_simple_data.h"
#include "datamodel/tenant.h"
#include "repository/completion.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Each dropdown label maps to the type code stored on the voucher; the form falls back to 3, the
// normal type.
QList<NameValue> voucherTypes() {
    return {{t(VoucherTexts::typeOpening), 2},
            {t(VoucherTexts::typeNormal), 3},
            {t(VoucherTexts::typeClosing), 5},
            {t(VoucherTexts::typeFinal), 7}};
}

// Uses the same codes as voucherTypes, with the search filter's labels.
QList<NameValue> searchVoucherTypes() {
    return {{t(VoucherTexts::searchTypeOpening), 2},
            {t(VoucherTexts::searchTypeNormal), 3},
            {t(VoucherTexts::searchTypeClosing), 5},
            {t(VoucherTexts::searchTypeFinal), 7}};
}

// Certification filter values: 1 means certified and 0 means uncertified.
QList<NameValue> voucherStates() {
    return {{t(VoucherTexts::certified), 1}, {t(VoucherTexts::uncertified), 0}};
}

// Returns true only for the four codes the dropdown offers, so redrawBody can show any other or
// missing type as normal.
bool isListedType(std::optional<int> type) {
    return type == 2 || type == 3 || type == 5 || type == 7;
}

// A missing type becomes 0 and so falls to the unknown label.
QString typeWord(std::optional<int> type) {
    switch (type.value_or(0)) {
        case 2:
            return t(VoucherTexts::searchTypeOpening);
        case 3:
            return t(VoucherTexts::searchTypeNormal);
        case 5:
            return t(VoucherTexts::searchTypeClosing);
        case 7:
            return t(VoucherTexts::searchTypeFinal);
        default:
            return t(VoucherTexts::unknownType);
    }
}

// Stacks two labels in a bordered panel; the information bar uses one for the created half and one
// for the certified half.
QFrame* framedHalf(QLabel* first, QLabel* second, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    layout->addWidget(first);
    layout->addWidget(second);
    return frame;
}

// The accounts whose code holds the typed text without its "/": the first
// page of the voucher account search.
QCoro::Task<KEZOverlayTypeAhead::Accounts> accountSuggestions(std::shared_ptr<KEZSearchBloc> holder,
                                                              QString text) {
    KEZOverlayTypeAhead::Accounts accounts;
    // With no holder, for example when the weak pointer has expired or no search bloc was made,
    // the result is an empty list.
    if (!holder) co_return accounts;
    // Example: typing 12/34 searches for the code 1234.
    const QString code = text.remove(u'/');
    SearchParams noParams;
    const SearchResult result =
        co_await holder->suggestions(code, u"accountingCodeVoucher"_s, std::move(noParams));
    for (const auto& record : result.results)
        if (auto account = std::dynamic_pointer_cast<AccountingCode>(record)) accounts.append(account);
    co_return accounts;
}

}  // namespace

// Builds one search result row: the type word, number and Persian date in the first text and the
// description in the second. A voucher without a date gives an empty row.
SearchRowTexts voucherSearchRow(const SearchRecord& record) {
    const auto voucher = std::dynamic_pointer_cast<AccountingVoucher>(record);
    if (!voucher || !voucher->voucherDateTime) return {};
    return {typeWord(voucher->voucherType) + u" - "_s + QString::number(voucher->voucherNumber) + u" - "_s +
                toPersianDate(*voucher->voucherDateTime),
            voucher->description.value_or(QString())};
}

AccountingVoucherFormScreen::AccountingVoucherFormScreen(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      bloc_(services_.bloc),
      linesBloc_(services_.linesBloc) {
    setLayoutDirection(Qt::RightToLeft);
    // Both search blocs come from the same factory: one for the voucher picker and one for the
    // table's account suggestions. Without the factory both stay null, and the picker is never
    // built.
    searchBloc_ = services_.newSearchBloc ? services_.newSearchBloc() : nullptr;
    accountSearchBloc_ = services_.newSearchBloc ? services_.newSearchBloc() : nullptr;
    searchController_ = new KEZSearchController(this);
    date_ = new PersianDateController(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(6);

    toolbar_ = new FormToolbar(this);
    if (searchBloc_) {
        KEZSearchSettings settings;
        settings.controller = searchController_;
        settings.labelText = t(VoucherTexts::pick);
        settings.searchKey = u"accountingVoucher"_s;
        settings.filterFields = {
            SearchDropdownField{{u"voucherType"_s, t(VoucherTexts::type)}, searchVoucherTypes()},
            SearchDropdownField{{u"voucherState"_s, t(VoucherTexts::voucherState)}, voucherStates()}};
        settings.searchRowBuilder = voucherSearchRow;
        settings.searchType = SearchType::searchButton;
        // Picking a voucher loads its first line page, but only after any unsaved line is settled.
        // The id and year are captured by value for that later call.
        settings.returnSelectedValue = [this](const SearchRecord& record) {
            const auto voucher = std::dynamic_pointer_cast<AccountingVoucher>(record);
            if (!voucher) return;
            const int id = voucher->voucherID.value_or(0);
            const int year = voucher->fiscalYearID;
            afterLine([this, id, year] {
                // The braces follow the struct's order: voucher id, page number, page size, fiscal
                // year.
                bloc_->add(RefreshAccountingVoucher{id, 1, linesBloc_->state().pageSize, year});
            });
        };
        search_ = new KEZSearch(searchBloc_, std::move(settings));
        toolbar_->setTrailing(search_);
    }
    outer->addWidget(toolbar_);

    // Hidden until a voided or locked voucher is on show; redrawInformation sets its colour and
    // text.
    voidBand_ = new QLabel(this);
    voidBand_->setAutoFillBackground(true);
    voidBand_->setMargin(6);
    voidBand_->setFont(appFont(AppSizes::body, QFont::Medium));
    voidBand_->setStyleSheet(
        u"background: %1; color: %2;"_s.arg(AppColors::error.name(), AppColors::surface.name()));
    voidBand_->hide();
    outer->addWidget(voidBand_);

    // The header block.
    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette ground = header->palette();
    ground.setColor(QPalette::Window, AppColors::primaryPale);
    header->setPalette(ground);
    header->setFixedHeight(165);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    headerLayout->setSpacing(2);
    book_ = new QLabel(header);
    book_->setFont(appFont(AppSizes::body, QFont::Medium));
    book_->setAutoFillBackground(true);
    book_->setMargin(4);
    QPalette card = book_->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    book_->setPalette(card);
    headerLayout->addWidget(book_);
    auto* fields = new QHBoxLayout();
    number_ = new LabeledTextBox(t(VoucherTexts::number), LabeledTextBox::Options{.maxLines = 1}, header);
    // The number can be shown but not typed or focused. headerOfInputs reads it back when saving.
    number_->setReadOnly(true);
    number_->lineEdit()->setStyleSheet(u"background: %1;"_s.arg(AppColors::disabledFill.name()));
    number_->lineEdit()->setFocusPolicy(Qt::NoFocus);
    fields->addWidget(number_, 30);
    // Starts with no date bounds; redrawBook sets the fiscal year's range.
    dateField_ = new PersianDateField(t(VoucherTexts::date), date_, std::nullopt, std::nullopt, header);
    fields->addWidget(dateField_, 40);
    type_ = new LabeledDropdown(t(VoucherTexts::type), voucherTypes(), t(VoucherTexts::pick), header);
    // Type 3 is shown until a voucher sets the type.
    type_->setText(u"3"_s);
    fields->addWidget(type_, 30);
    headerLayout->addLayout(fields);
    description_ = new LabeledTextBox(t(VoucherTexts::description),
                                      LabeledTextBox::Options{.minLines = 1, .maxLines = 2}, header);
    headerLayout->addWidget(description_);
    outer->addWidget(header);

    AccountingRowEditTable::Services tableServices;
    tableServices.bloc = linesBloc_;
    tableServices.newSearchBloc = services_.newSearchBloc;
    // The account suggestions: the typed code without "/", the first page.
    std::weak_ptr<KEZSearchBloc> suggestionHolder = accountSearchBloc_;
    tableServices.suggestions = [suggestionHolder](QString text) {
        return accountSuggestions(suggestionHolder.lock(), std::move(text));
    };
    table_ = new AccountingRowEditTable(std::move(tableServices), this);
    // Shown only while a voucher is on show in update mode; redrawBody sets its visibility.
    table_->hide();
    connect(table_, &AccountingRowEditTable::linesPasted, this,
            [this](const QString& text) { pasteLines(text); });
    outer->addWidget(table_, 1);
    outer->addStretch(0);

    // The information bar.
    auto* information = new QWidget(this);
    information->setFixedHeight(60);
    auto* informationLayout = new QHBoxLayout(information);
    informationLayout->setContentsMargins(0, 0, 0, 0);
    created_ = new QLabel(information);
    createdBy_ = new QLabel(information);
    certified_ = new QLabel(information);
    certifiedBy_ = new QLabel(information);
    informationLayout->addWidget(framedHalf(created_, createdBy_, information), 1);
    informationLayout->addWidget(framedHalf(certified_, certifiedBy_, information), 1);
    outer->addWidget(information);

    // Fills the book label and the date range once, before any session change arrives.
    redrawBook();
    if (services_.session)
        services_.session->subscribe(this, [this](const SessionState& previous, const SessionState& next) {
            redrawBook();
            bookOrRoleChanged(previous, next);
        });

    // The body is never redrawn while loading. It is redrawn when the state asks for data to be
    // set, or when the voucher type changed. Every state with a non-empty message raises a snack,
    // which is why publishers clear the message once it has been told.
    bloc_->subscribe(
        this, BlocView<AccountingVoucherState>{
                  .redrawWhen =
                      [](const auto& previous, const auto& next) {
                          if (next.isLoading) return false;
                          if (next.mustSetData) return true;
                          const auto before = previous.data ? previous.data->voucherType : std::nullopt;
                          const auto now = next.data ? next.data->voucherType : std::nullopt;
                          return before != now;
                      },
                  .redraw = [this](const auto& state) { redrawBody(state); },
                  .notifyWhen = [](const auto&, const auto& next) { return !next.message.isEmpty(); },
                  .notify = [this](const auto& state) { AppSnack::_createMessage(this, state); }});
    bloc_->subscribe(this, [this](const auto& previous, const auto& next) {
        // The actions follow the voucher on show too: a reply that lands
        // while another load is under way changes what may be done.
        if (previous.isLoading != next.isLoading || previous.showState != next.showState ||
            (!next.isLoading && previous.data != next.data))
            redrawToolbar(next);
        // Who created and certified the voucher follows every voucher on show.
        if (!next.isLoading && previous.data != next.data) redrawInformation(next);
    });
    toolbar_->showLoading();  // until the opening load answers
}

AccountingVoucherFormScreen::~AccountingVoucherFormScreen() = default;

QString AccountingVoucherFormScreen::titleText() {
    return t(VoucherTexts::title);
}

// A new dropdown is built on each call and handed to the caller. The QPointer guard keeps a late
// change from reaching a destroyed screen. Value 2 makes Enter move down the table, and 1 moves it
// right to left.
std::pair<QWidget*, QString> AccountingVoucherFormScreen::settingsContent() {
    auto* box = new LabeledDropdown(t(VoucherTexts::enterMove),
                                    {{t(VoucherTexts::rightToLeft), 1}, {t(VoucherTexts::topToBottom), 2}},
                                    t(VoucherTexts::pick));
    box->setText(enterDirection());
    QPointer<AccountingVoucherFormScreen> self(this);
    connect(box, &LabeledDropdown::textChanged, box, [self](const QString& text) {
        if (!self || text.isEmpty()) return;
        self->table_->setEnterMovesDown(text == u"2"_s);
    });
    return {box, t(VoucherTexts::settingsTitle)};
}

QString AccountingVoucherFormScreen::enterDirection() const {
    return table_->enterMovesDown() ? u"2"_s : u"1"_s;
}

// Falls back to 0 when there is no session or no tenant; fiscalYearID does the same for the year.
int AccountingVoucherFormScreen::tenantID() const {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    return tenant ? tenant->tenantID : 0;
}

int AccountingVoucherFormScreen::fiscalYearID() const {
    const auto year = services_.session ? services_.session->state().year : nullptr;
    return year ? year->fiscalYearID : 0;
}

namespace {
// Takes the role's first org chart point as the user's point. Returns null when there is no
// session, no role or no points.
std::shared_ptr<OrgChartPoint> currentPoint(const std::shared_ptr<SessionCubit>& session) {
    if (!session || !session->state().role) return nullptr;
    const auto& points = session->state().role->orgChartPoints;
    if (!points || points->isEmpty()) return nullptr;
    return points->first();
}
}  // namespace

bool AccountingVoucherFormScreen::hasPoint() const {
    return currentPoint(services_.session) != nullptr;
}

int AccountingVoucherFormScreen::pointID() const {
    const auto point = currentPoint(services_.session);
    return point ? point->idenCode : 0;
}

// Returns 0 when there is no point or the point has no personnel.
int AccountingVoucherFormScreen::ownerCode() const {
    const auto point = currentPoint(services_.session);
    return point && point->personnel ? point->personnel->code : 0;
}

// Besides the label, narrows the date field to the year's start and end and passes the tenant and
// year to the voucher search, so picks stay inside the current book.
void AccountingVoucherFormScreen::redrawBook() {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    const auto year = services_.session ? services_.session->state().year : nullptr;
    const QString tenantName = tenant && tenant->name ? *tenant->name : t(VoucherTexts::noTenant);
    const QString yearName = year ? year->name : t(VoucherTexts::noFiscalYear);
    book_->setText(tenantName + u" - "_s + yearName);
    dateField_->setDateRange(year ? year->startDate : std::nullopt, year ? year->endDate : std::nullopt);
    if (search_) search_->setExtraParams({{u"tenantID"_s, tenantID()}, {u"fiscalYearID"_s, fiscalYearID()}});
}

// started_ limits the opening load to the first show. The zero-delay timer runs the load after the
// show event returns, and the QPointer skips it if the screen is gone by then.
void AccountingVoucherFormScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    QPointer<AccountingVoucherFormScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->bloc_->add(
                RefreshAccountingVoucher{0, 1, self->linesBloc_->state().pageSize, self->fiscalYearID()});
    });
}

// Fields are written only when the state sets mustSetData; otherwise only the table's visibility
// and the read-only flags are refreshed.
void AccountingVoucherFormScreen::redrawBody(const AccountingVoucherState& state) {
    const auto& data = state.data;
    if (state.mustSetData && data) {
        if (state.showState == FormShowState::insert) {
            description_->setText(QString());
            // A blank voucher without a date gets the current time.
            date_->setDateTime(data->voucherDateTime ? *data->voucherDateTime : QDateTime::currentDateTime());
            number_->setText(QString::number(data->voucherNumber));
            // The type shown is the type stored: a prepared voucher of no
            // listed type is a normal one.
            type_->setText(QString::number(isListedType(data->voucherType) ? *data->voucherType : 3));
            // currentVoucherID_ 0 marks insert mode for the later save, reload, void and paste
            // calls.
            currentVoucherID_ = 0;
        } else if (state.showState == FormShowState::update) {
            description_->setText(data->description.value_or(QString()));
            number_->setText(QString::number(data->voucherNumber));
            currentVoucherID_ = data->voucherID.value_or(0);
            if (data->voucherDateTime)
                date_->setDateTime(*data->voucherDateTime);
            else
                date_->clear();
            // A missing type is shown as 3.
            type_->setText(QString::number(data->voucherType.value_or(3)));
        }
    }
    const bool showTable = state.showState == FormShowState::update && data;
    // Lines go to the lines holder only with fresh data. The year falls back to the session year
    // when the voucher has none, and the read-only flag is passed along so the table locks too.
    if (showTable && state.mustSetData) {
        linesBloc_->add(ShowVoucherLines{
            data->voucherID.value_or(0), data->fiscalYearID ? data->fiscalYearID : fiscalYearID(),
            data->accountingVoucherLines, data->accountingVoucherLinesCount.value_or(0),
            data->sumDebit.value_or(0), data->sumCredit.value_or(0), isReadOnly(state)});
    }
    table_->setVisible(showTable);
    // A voided or certified voucher's header cannot be stored again.
    const bool readOnly = isReadOnly(state);
    description_->setReadOnly(readOnly);
    dateField_->setEnabled(!readOnly);
    type_->setEnabled(!readOnly);
}

// True only in update mode for a voided, certified or locked voucher, so insert mode is never
// read-only.
bool AccountingVoucherFormScreen::isReadOnly(const AccountingVoucherState& state) const {
    return state.showState == FormShowState::update && state.data &&
           (state.data->deletedDateTime || state.data->isCertained() || state.data->isLocked());
}

// A void takes priority over a lock: locked is computed only when the voucher is not voided. The
// band is warning-coloured for a lock and error-coloured for a void.
void AccountingVoucherFormScreen::redrawInformation(const AccountingVoucherState& state) {
    const auto& data = state.data;
    const bool shown = data && state.showState == FormShowState::update;
    const bool voided = shown && data->deletedDateTime;
    const bool locked = shown && !voided && data->isLocked();
    voidBand_->setVisible(voided || locked);
    voidBand_->setStyleSheet(u"background: %1; color: %2;"_s.arg(
        (locked ? AppColors::warning : AppColors::error).name(), AppColors::surface.name()));
    if (voided)
        voidBand_->setText(t(VoucherTexts::voidedAt) + toPersianDate(*data->deletedDateTime) +
                           (data->deletedPointData ? u"    "_s + t(VoucherTexts::by) +
                                                         data->deletedPointData->pointFullDescription()
                                                   : QString()));
    else if (locked)
        voidBand_->setText(t(VoucherTexts::lockedUntil) +
                           toPersianDateReverse(QDateTime(*data->lockDate, QTime(0, 0))) +
                           t(VoucherTexts::lockedSuffix));
    // With no data, the band is already handled above and all four labels are cleared.
    if (!data) {
        for (auto* label : {created_, createdBy_, certified_, certifiedBy_}) label->clear();
        return;
    }
    created_->setText(data->createdDateTime
                          ? u" "_s + t(VoucherTexts::createdAt) + toPersianDate(*data->createdDateTime)
                          : u" "_s + t(VoucherTexts::noCreation));
    createdBy_->setText(data->createdPointData
                            ? t(VoucherTexts::by) + data->createdPointData->pointFullDescription()
                            : QString());
    certified_->setText(t(VoucherTexts::certifiedState) +
                        (data->certainedDateTime
                             ? t(VoucherTexts::certifiedAt) + toPersianDate(*data->certainedDateTime)
                             : t(VoucherTexts::uncertified)));
    certifiedBy_->setText(data->certainedPointData
                              ? t(VoucherTexts::by) + data->certainedPointData->pointFullDescription()
                              : QString());
}

// Returns null after a warning when the date is missing, or when inserting with an empty
// description. saveAsNew calls this with id 0 and insert false, so the copy skips the description
// check.
std::shared_ptr<AccountingVoucher> AccountingVoucherFormScreen::headerOfInputs(int voucherID, bool insert) {
    // Every save carries the date: a header stored without it would lose it.
    const auto date = date_->toDateTime();
    if (!date) {
        AppSnack::warning(this, t(VoucherTexts::dateMissing));
        return nullptr;
    }
    if (insert && description_->text().isEmpty()) {
        AppSnack::warning(this, t(VoucherTexts::descriptionMissing));
        return nullptr;
    }
    auto voucher = std::make_shared<AccountingVoucher>();
    voucher->voucherID = voucherID;
    voucher->voucherNumber = number_->text().toInt();
    voucher->tenantID = tenantID();
    voucher->fiscalYearID = fiscalYearID();
    voucher->voucherCreatorType = false;
    voucher->description = description_->text();
    voucher->voucherOwner = ownerCode();
    if (hasPoint()) voucher->createdPointId = pointID();
    voucher->voucherDateTime = *date;
    bool typed = false;
    // A type that does not parse as a number leaves voucherType unset.
    const int type = type_->text().toInt(&typed);
    if (typed) voucher->voucherType = type;
    return voucher;
}

void AccountingVoucherFormScreen::save() {
    // The busy check runs twice: here to ignore clicks while busy, and again inside the action,
    // because the line question may have waited while another load or store started.
    if (bloc_->state().isLoading || bloc_->isStoring()) return;  // one save at a time
    afterLine([this] {
        if (bloc_->state().isLoading || bloc_->isStoring()) return;
        // Insert mode stores a new voucher with id 0; update mode sends the id on show.
        if (bloc_->state().showState == FormShowState::insert) {
            if (const auto voucher = headerOfInputs(0, true)) bloc_->add(InsertAccountingVoucher{voucher});
            return;
        }
        if (const auto voucher = headerOfInputs(currentVoucherID_, false))
            bloc_->add(UpdateAccountingVoucher{voucher});
    });
}

void AccountingVoucherFormScreen::saveAsNew() {
    if (bloc_->state().isLoading || bloc_->isStoring()) return;  // one save at a time
    afterLine([this] {
        if (bloc_->state().isLoading || bloc_->isStoring()) return;
        // Stores the current header as a new voucher, even while a stored one is on show.
        if (const auto voucher = headerOfInputs(0, false)) bloc_->add(InsertAccountingVoucher{voucher});
    });
}

void AccountingVoucherFormScreen::newVoucher() {
    // Asks the bloc for a prepared voucher in the session's year, after the line is settled.
    afterLine([this] { bloc_->add(NewAccountingVoucher{fiscalYearID()}); });
}

void AccountingVoucherFormScreen::reload() {
    afterLine([this] {
        // Keeps the current line page, at least page 1.
        bloc_->add(RefreshAccountingVoucher{currentVoucherID_, std::max(1, linesBloc_->state().pageIndex),
                                            linesBloc_->state().pageSize, fiscalYearID()});
    });
}

// Resolves true when there is no unsaved line, when the user discards it, or when storing it
// succeeds. Resolves false when the user stays, when the question is already open, or when the
// screen is gone. The dialog opens without blocking, and its finished signal completes the awaited
// Completion.
QCoro::Task<bool> AccountingVoucherFormScreen::settleLine() {
    if (!linesBloc_->state().hasUnsavedLine()) co_return true;
    if (lineQuestion_) co_return false;  // already asked
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setModal(true);
    dialog->setWindowTitle(t(VoucherTexts::unsavedTitle));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto* title = new QLabel(t(VoucherTexts::unsavedTitle), dialog);
    title->setFont(appFont(AppSizes::title, QFont::Medium));
    layout->addWidget(title);
    auto* question = new QLabel(t(VoucherTexts::unsavedQuestion), dialog);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    enum Answer { stay = 0, store = 1, discard = 2 };
    auto answer = std::make_shared<Completion<int>>();
    const auto button = [&](const char16_t* label, int value, bool main) {
        auto* b = new QPushButton(t(label), dialog);
        b->setAutoDefault(false);
        b->setDefault(main);
        connect(b, &QPushButton::clicked, dialog,
                [dialog, value] { dialog->done(value == stay ? -1 : value); });
        row->addWidget(b);
    };
    button(VoucherTexts::stayOnLine, stay, false);
    button(VoucherTexts::discardLine, discard, false);
    button(VoucherTexts::storeLine, store, true);
    layout->addLayout(row);
    // Escape or closing the window answers "stay": nothing is lost.
    connect(dialog, &QDialog::finished, dialog,
            [answer](int result) { answer->complete(result < 0 ? int(stay) : result); });
    lineQuestion_ = dialog;
    QPointer<AccountingVoucherFormScreen> self(this);
    dialog->open();
    const int chosen = co_await *answer;
    // The screen may be destroyed while the dialog is open, so nothing is touched after that.
    if (!self) co_return false;
    if (chosen == discard) {
        linesBloc_->add(CancelVoucherLine{});
        co_return true;
    }
    if (chosen == store) co_return co_await linesBloc_->storeEditedLine();
    co_return false;
}

// Runs every action that could leave the edited line, so the line is stored or dropped before the
// voucher changes. The action is skipped if the screen is gone or the user chose to stay.
QCoro::Task<> AccountingVoucherFormScreen::afterLine(std::function<void()> action) {
    QPointer<AccountingVoucherFormScreen> self(this);
    const bool settled = co_await settleLine();
    if (self && settled) action();
}

void AccountingVoucherFormScreen::bookOrRoleChanged(const SessionState& previous, const SessionState& next) {
    // Before the first show nothing needs reloading, because the opening load reads the session as
    // it is then.
    if (!started_) return;
    const auto tenantOf = [](const SessionState& state) {
        const auto tenant = state.tenant();
        return tenant ? tenant->tenantID : 0;
    };
    const int yearBefore = previous.year ? previous.year->fiscalYearID : 0;
    const int yearNow = next.year ? next.year->fiscalYearID : 0;
    const int roleBefore = previous.role ? previous.role->positionID : 0;
    const int roleNow = next.role ? next.role->positionID : 0;
    if (tenantOf(previous) == tenantOf(next) && yearBefore == yearNow) {
        // Another role of the same book: the voucher is read again for it.
        if (roleBefore != roleNow)
            bloc_->add(RefreshAccountingVoucher{currentVoucherID_, std::max(1, linesBloc_->state().pageIndex),
                                                linesBloc_->state().pageSize, yearNow});
        return;
    }
    // Another book: its voucher is not this one. Line stores go nowhere now.
    const auto shown = bloc_->state().data;
    // Warns only when a stored voucher of a different year is on show; a blank voucher with id 0
    // changes silently.
    const bool otherBook = shown && shown->voucherID.value_or(0) != 0 && shown->fiscalYearID != yearNow;
    if (otherBook) AppSnack::warning(this, t(VoucherTexts::bookChanged));
    // Empties the table and makes it read-only before asking for the latest voucher of the new
    // year.
    linesBloc_->add(ShowVoucherLines{0, yearNow, {}, 0, 0, 0, true});
    bloc_->add(RefreshAccountingVoucher{0, 1, linesBloc_->state().pageSize, yearNow});
}

void AccountingVoucherFormScreen::pasteLines(const QString& text) {
    // Pasting needs a paste factory, a stored voucher on show and a voucher that is not read-only.
    if (!services_.newPasteBloc || currentVoucherID_ == 0 || isReadOnly(bloc_->state())) return;
    const auto paste = services_.newPasteBloc();
    // The voucher and year are fixed here, so the reload after acceptance targets the voucher the
    // lines went into. The reload is skipped if another voucher is on show by then.
    const int voucherID = currentVoucherID_;
    const int year = fiscalYearID();
    auto* dialog = new PasteLinesDialog(paste, linesBloc_->state().pageSize, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, paste, voucherID, year] {
        AppSnack::success(this, t(VoucherTexts::pasteStored).arg(paste->state().rows.size()));
        if (currentVoucherID_ == voucherID)
            bloc_->add(RefreshAccountingVoucher{voucherID, -1, linesBloc_->state().pageSize, year});
    });
    paste->add(CheckPastedLines{voucherID, year, text});
    dialog->open();
}

// After confirmation, voids the voucher on show with the session's point and tenant. The bloc
// shows the reply through publishAnswer.
QCoro::Task<> AccountingVoucherFormScreen::voidVoucher() {
    QPointer<AccountingVoucherFormScreen> self(this);
    const bool confirmed = co_await showPersianConfirmDialog(
        this, t(VoucherTexts::voidQuestion), t(VoucherTexts::voidConfirm), t(VoucherTexts::voidTitle));
    if (!self || !confirmed) co_return;
    bloc_->add(DeleteAccountingVoucher{currentVoucherID_, fiscalYearID(), pointID(), tenantID()});
}

QCoro::Task<> AccountingVoucherFormScreen::changeCertified() {
    // The question depends on the certification read before the dialog opens; the event then
    // toggles it on the server.
    const bool certified = bloc_->state().data && bloc_->state().data->isCertained();
    QPointer<AccountingVoucherFormScreen> self(this);
    const bool confirmed = certified
                               ? co_await showPersianConfirmDialog(this, t(VoucherTexts::uncertifyQuestion),
                                                                   t(VoucherTexts::uncertifyConfirm),
                                                                   t(VoucherTexts::uncertifyTitle))
                               : co_await showPersianConfirmDialog(this, t(VoucherTexts::certifyQuestion),
                                                                   t(VoucherTexts::certifyConfirm),
                                                                   t(VoucherTexts::certifyTitle));
    if (!self || !confirmed) co_return;
    bloc_->add(ChangeCertainedAccountingVoucher{currentVoucherID_, fiscalYearID(), pointID(), tenantID()});
}

// While loading, shows the busy toolbar. Otherwise the actions depend on the mode and on whether
// the voucher is voided, locked or certified. Print, Excel and history emit signals that read
// currentVoucherID_ at click time.
void AccountingVoucherFormScreen::redrawToolbar(const AccountingVoucherState& state) {
    if (state.isLoading) {
        toolbar_->showLoading();
        return;
    }
    const FormToolbar::Action refresh{t(VoucherTexts::refresh), [this] { reload(); }};
    const FormToolbar::Action save{t(VoucherTexts::save), [this] { this->save(); }};
    const FormToolbar::Action print{t(VoucherTexts::print),
                                    [this] { emit printRequested(currentVoucherID_, fiscalYearID()); }};
    const FormToolbar::Action excel{t(VoucherTexts::excel),
                                    [this] { emit excelRequested(currentVoucherID_, fiscalYearID()); }};
    const FormToolbar::Action newVoucher{t(VoucherTexts::newVoucher), [this] { this->newVoucher(); }};
    const FormToolbar::Action saveNew{t(VoucherTexts::saveNew), [this] { saveAsNew(); }};
    // The number is captured now, while the history action reads the id when clicked.
    const qint64 number = state.data ? state.data->voucherNumber : 0;
    const FormToolbar::Action history{t(AuditTrailTexts::history),
                                      [this, number] { emit historyRequested(currentVoucherID_, number); }};
    // History is offered only when the session grants audit_trail.read.
    const bool mayReadTrail = services_.session && services_.session->state().can(u"audit_trail.read"_s);
    const auto withHistory = [&](QList<FormToolbar::Action> actions) {
        if (mayReadTrail) actions.append(history);
        return actions;
    };
    switch (state.showState) {
        case FormShowState::insert:
            // Insert mode offers only save and refresh, since nothing stored can be printed,
            // voided or certified yet.
            toolbar_->showActions({save, refresh});
            break;
        case FormShowState::update:
            // The server refuses to change a voided voucher, and anything
            // but its certification of a certified one.
            // Nor anything of one its book's lock holds.
            if (state.data && (state.data->deletedDateTime || state.data->isLocked()))
                toolbar_->showActions(withHistory({newVoucher, saveNew, refresh, print, excel}));
            else if (state.data && state.data->isCertained())
                toolbar_->showActions(
                    withHistory({newVoucher,
                                 saveNew,
                                 {t(VoucherTexts::uncertified), [this] { changeCertified(); }},
                                 refresh,
                                 print,
                                 excel}));
            else
                toolbar_->showActions(
                    withHistory({newVoucher,
                                 save,
                                 saveNew,
                                 {t(VoucherTexts::voidVoucher), [this] { voidVoucher(); }, true},
                                 {t(VoucherTexts::certified), [this] { changeCertified(); }},
                                 refresh,
                                 print,
                                 excel}));
            break;
        // Shows no actions at all in this mode.
        case FormShowState::insertFromOtherForm:
            toolbar_->showActions({});
            break;
    }
}
