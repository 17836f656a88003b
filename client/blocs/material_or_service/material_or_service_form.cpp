/*
 * Builds the goods or services form: a toolbar search of the tenant's materials, code and name
 * inputs, a group picked from a tree, and a description; the goods form also gets a packaging
 * pattern and a technical spec. Each user action becomes an event added to the shared
 * MaterialOrServiceBloc. Two subscriptions bring its state back: one refills the inputs and shows
 * the state's message, the other rebuilds the toolbar for the state's mode. The first show sends a
 * "-" refresh for the form's kind, and the toolbar shows loading until that answers. The session's
 * tenant sets the owner label and the tenantID parameter of every search.
 */
#include "blocs/material_or_service/material_or_service_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app_style.h"
#include "blocs/material_or_service/material_texts.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/form_texts.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "components/widgets/section_card.h"
#include "datamodel/material_group_data.h"
#include "datamodel/measure_unit_define_data.h"
#include "datamodel/measure_unit_define_det_data.h"
#include "datamodel/orgchart_point.h"
#include "datamodel/orgchart_position.h"
#include "datamodel/tenant.h"

using namespace Qt::StringLiterals;

namespace {

// Wraps a null-terminated UTF-16 literal in a QString; every MaterialTexts constant reaches the
// widgets through it.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Row builder of the group search: "code, separator, group name" as title and the description, or
// an empty string, as subtitle. Example: code 12 and name "A" with rowSeparator give "12:A". The
// separator pointer is captured, which works because it points at a constant literal. Any record
// that is not a MaterialGroupData gives empty texts.
SearchRowBuilder groupRow(const char16_t* separator) {
    return [separator](const SearchRecord& record) -> SearchRowTexts {
        const auto group = std::dynamic_pointer_cast<MaterialGroupData>(record);
        if (!group) return {};
        return {QString::number(group->code) + t(separator) + group->groupName,
                group->description.value_or(QString())};
    };
}

// Same shape as groupRow for packaging patterns: idenCode, separator and unitDefineName as title.
// The description is not optional here and is used as it stands.
SearchRowBuilder packagingRow(const char16_t* separator) {
    return [separator](const SearchRecord& record) -> SearchRowTexts {
        const auto pattern = std::dynamic_pointer_cast<MeasureUnitDefineData>(record);
        if (!pattern) return {};
        return {QString::number(pattern->idenCode) + t(separator) + pattern->unitDefineName,
                pattern->description};
    };
}

}  // namespace

// Any kind other than goods maps to the services key, and the same holds in materialType and
// groupKey.
QString MaterialOrServiceForm::materialsKey(MaterialKind kind) {
    return kind == MaterialKind::goods ? u"material"_s : u"service"_s;
}

// The number sent as RefreshMaterialOrService::materialType, so the opening load and Refresh ask
// only for the form's own kind.
int MaterialOrServiceForm::materialType(MaterialKind kind) {
    return kind == MaterialKind::goods ? 1 : 2;
}

// Serves as both the list row and the picked row of the toolbar search; a record of any other type
// gives empty texts.
SearchRowTexts MaterialOrServiceForm::materialRowTexts(const SearchRecord& record) {
    const auto material = std::dynamic_pointer_cast<MaterialOrService>(record);
    if (!material) return {};
    return {material->name, material->description};
}

QString MaterialOrServiceForm::groupKey(MaterialKind kind) {
    return kind == MaterialKind::goods ? u"materialGroup"_s : u"serviceGroup"_s;
}

QString MaterialFormScreen::titleText() {
    return t(MaterialTexts::materialTitle);
}

QString ServiceFormScreen::titleText() {
    return t(MaterialTexts::serviceTitle);
}

// bloc_ is initialised from services_.bloc after services_ has taken the moved Services. This
// works because kind_, services_ and bloc_ are declared in that order, so reordering those fields
// would read a moved-from value.
MaterialOrServiceForm::MaterialOrServiceForm(MaterialKind kind, Services services, QWidget* parent)
    : QWidget(parent), kind_(kind), services_(std::move(services)), bloc_(services_.bloc) {
    setLayoutDirection(Qt::RightToLeft);
    const bool goods = kind_ == MaterialKind::goods;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);

    toolbar_ = new FormToolbar(this);
    searchController_ = new KEZSearchController(this);
    groupController_ = new KEZSearchController(this);
    // The packaging controller exists only on the goods form; every later use of it, and of
    // packagingSearch_ and technical_, first checks for null.
    if (goods) packagingController_ = new KEZSearchController(this);
    {
        KEZSearchSettings settings;
        settings.controller = searchController_;
        settings.labelText = t(MaterialTexts::pick);
        settings.searchKey = materialsKey(kind_);
        settings.searchType = SearchType::searchButton;
        settings.dataStructure = DataStructure::simpleTableData;
        settings.searchRowBuilder = materialRowTexts;
        settings.selectedRowBuilder = materialRowTexts;
        // A pick from the toolbar search loads that material by its code with no type filter
        // (nullopt), so the refresh is not limited to the form's kind.
        settings.returnSelectedValue = [this](const SearchRecord& record) {
            if (const auto material = std::dynamic_pointer_cast<MaterialOrService>(record))
                bloc_->add(RefreshMaterialOrService{material->code, tenantID(), std::nullopt});
        };
        // The toolbar search uses the shared searchBloc, while the group and packaging fields each
        // get a fresh holder from newSearchBloc, so their result lists stay apart.
        search_ = new KEZSearch(services_.searchBloc, std::move(settings));
        toolbar_->setTrailing(search_);
    }
    outer->addWidget(toolbar_);

    auto* scroll = new QScrollArea(this);
    // With a resizable widget the body follows the scroll area's width and scrolls only vertically
    // once the inputs outgrow it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    tenant_ = new QLabel(body);
    tenant_->setFont(appFont(AppSizes::title, QFont::Medium));
    tenant_->setMargin(12);
    // Without auto-fill the Window colour set below would not be painted, and the label would show
    // no card background.
    tenant_->setAutoFillBackground(true);
    QPalette card = tenant_->palette();
    card.setColor(QPalette::Window, AppColors::surface);
    tenant_->setPalette(card);
    layout->addWidget(tenant_);

    auto* codeAndName = new QHBoxLayout;
    const LabeledTextBox::Options oneLine{.maxLines = 1};
    code_ = new LabeledTextBox(text(MaterialTexts::materialCode, MaterialTexts::serviceCode), oneLine, body);
    name_ = new LabeledTextBox(text(MaterialTexts::materialName, MaterialTexts::serviceName), oneLine, body);
    // Code and name share one row at a 3:7 stretch ratio.
    codeAndName->addWidget(code_, 3);
    codeAndName->addWidget(name_, 7);
    layout->addLayout(codeAndName);
    // The filter goes on the inner line edit because that widget receives the key presses;
    // eventFilter turns Enter there into checkCode.
    code_->lineEdit()->installEventFilter(this);

    {
        KEZSearchSettings settings;
        settings.controller = groupController_;
        settings.labelText = text(MaterialTexts::materialGroup, MaterialTexts::serviceGroup);
        settings.searchKey = groupKey(kind_);
        settings.searchType = SearchType::autocompleteSearch;
        settings.dataStructure = DataStructure::treeTableData;
        settings.searchRowBuilder = groupRow(MaterialTexts::rowSeparator);
        // The picked row uses pickedSeparator, with spaces, while the dropdown list uses the plain
        // rowSeparator.
        settings.selectedRowBuilder = groupRow(MaterialTexts::pickedSeparator);
        groupSearch_ = new KEZSearch(services_.newSearchBloc(), std::move(settings));
        groupSection_ = new SectionCard(text(MaterialTexts::materialGroup, MaterialTexts::serviceGroup),
                                        groupSearch_, {}, {}, 13, body);
        layout->addWidget(groupSection_);
    }
    if (goods) {
        KEZSearchSettings settings;
        settings.controller = packagingController_;
        settings.labelText = t(MaterialTexts::packaging);
        settings.searchKey = u"measureUnitDefine"_s;
        settings.searchType = SearchType::autocompleteSearch;
        settings.dataStructure = DataStructure::simpleTableData;
        settings.searchRowBuilder = packagingRow(MaterialTexts::rowSeparator);
        settings.selectedRowBuilder = packagingRow(MaterialTexts::pickedSeparator);
        packagingSearch_ = new KEZSearch(services_.newSearchBloc(), std::move(settings));
        packagingSection_ = new SectionCard(t(MaterialTexts::packaging), packagingSearch_, {}, {}, 13, body);
        layout->addWidget(packagingSection_);
        technical_ =
            new LabeledTextBox(t(MaterialTexts::technicalSpec), LabeledTextBox::Options{.minLines = 1}, body);
        layout->addWidget(technical_);
    }
    description_ =
        new LabeledTextBox(t(MaterialTexts::description), LabeledTextBox::Options{.minLines = 1}, body);
    layout->addWidget(description_);
    layout->addStretch(1);

    // Run once before subscribing so the label and search parameters are set from the start; the
    // session subscription repeats it on every session change.
    redrawTenant();
    if (services_.session)
        services_.session->subscribe(this,
                                     [this](const SessionState&, const SessionState&) { redrawTenant(); });

    // The form starts from its own empty inputs, not from what the other
    // form left in the shared holder: the load sent on opening fills them.
    bloc_->subscribe(this,
                     BlocView<BaseState<TenantMaterial>>{
                         .redrawWhen =
                             [](const auto& previous, const auto& next) {
                                 // A loading state never copies the record back over what
                                 // the user is typing.
                                 if (next.isLoading) return false;
                                 // mustSetData redraws even when the data is unchanged, for
                                 // example when a call answers with the same record but the inputs
                                 // must be reset.
                                 return next.mustSetData || previous.data != next.data;
                             },
                         .redraw = [this](const auto& state) { redrawBody(state); },
                         .notifyWhen = [](const auto&, const auto& next) { return !next.message.isEmpty(); },
                         .notify = [this](const auto& state) { AppSnack::_createMessage(this, state); }});
    bloc_->subscribe(this, [this](const auto& previous, const auto& next) {
        // The toolbar is rebuilt only when loading or the mode changes, not on every change of
        // data.
        if (previous.isLoading != next.isLoading || previous.showState != next.showState) redrawToolbar(next);
    });
    toolbar_->showLoading();  // until the first load answers
}

// Picks the goods or the services variant of a label for the form's kind.
QString MaterialOrServiceForm::text(const char16_t* goods, const char16_t* services) const {
    return t(kind_ == MaterialKind::goods ? goods : services);
}

int MaterialOrServiceForm::tenantID() const {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    // 0 when there is no session or no tenant; this 0 then goes into events and search parameters.
    return tenant ? tenant->tenantID : 0;
}

int MaterialOrServiceForm::pointID() const {
    const auto role = services_.session ? services_.session->state().role : nullptr;
    // Any missing link in the chain, or an empty point list, gives 0.
    if (!role || !role->orgChartPoints || role->orgChartPoints->isEmpty() || !role->orgChartPoints->first())
        return 0;
    return role->orgChartPoints->first()->idenCode;
}

void MaterialOrServiceForm::redrawTenant() {
    const auto tenant = services_.session ? services_.session->state().tenant() : nullptr;
    // The owner prefix plus the tenant's name, or the no-owner text when the tenant or its name is
    // missing.
    tenant_->setText(tenant && tenant->name
                         ? text(MaterialTexts::materialOwner, MaterialTexts::serviceOwner) + *tenant->name
                         : text(MaterialTexts::materialNoOwner, MaterialTexts::serviceNoOwner));
    const int tenant_id = tenantID();
    // Each call replaces the searches' extra parameters, so a tenant change is reflected in the
    // next search.
    search_->setExtraParams({{u"tenantID"_s, tenant_id}});
    groupSearch_->setExtraParams({{u"tenantID"_s, tenant_id}});
    if (packagingSearch_) packagingSearch_->setExtraParams({{u"tenantID"_s, tenant_id}});
}

void MaterialOrServiceForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // started_ limits the focus and the opening load to the first show; later shows, such as
    // returning to the tab, keep what is on screen.
    if (started_) return;
    started_ = true;
    code_->lineEdit()->setFocus();
    // A zero timer sends the load on the next pass of the event loop, after this show event has
    // been handled.
    QTimer::singleShot(0, this, [this] {
        bloc_->add(RefreshMaterialOrService{u"-"_s, tenantID(), materialType(kind_)});
    });
}

bool MaterialOrServiceForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == code_->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            checkCode();
            // Returning true consumes Enter so the line edit never sees it; every other event goes
            // on to the base class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MaterialOrServiceForm::checkCode() {
    const QString code = code_->text().trimmed();
    // Nothing is sent for a blank code or while a call runs, so repeated Enter presses do not
    // queue checks.
    if (code.isEmpty() || bloc_->state().isLoading) return;
    bloc_->add(CheckIfMaterialOrServiceEists{code, tenantID(), pointID()});
}

void MaterialOrServiceForm::redrawBody(const BaseState<TenantMaterial>& state) {
    // Only states that ask for it refill the inputs, and only in insert or update mode;
    // insertFromOtherForm leaves the inputs as they are.
    if (!state.mustSetData) return;
    if (state.showState != FormShowState::insert && state.showState != FormShowState::update) return;
    const auto material = state.data ? state.data->material : nullptr;
    // currentCode_ is set only in update mode with a material and is empty otherwise;
    // confirmDelete sends nothing when it is empty.
    currentCode_ = state.showState == FormShowState::update && material ? material->code : QString();
    code_->setText(material ? material->code : QString());
    name_->setText(material ? material->name : QString());
    description_->setText(material ? material->description : QString());
    if (technical_) technical_->setText(material ? material->technicalSpec : QString());
    // The group and packaging the material was stored with. A new record
    // (no code yet) starts without a group; a code known elsewhere names
    // none of this tenant's, so the pick the user made stays.
    if (!material ||
        (material->code.isEmpty() && material->materialGroupCode == 0 && !material->materialGroup)) {
        groupController_->setSelectedItems({});
    } else if (material->materialGroup) {
        groupController_->setSelectedItems({material->materialGroup});
    } else if (material->materialGroupCode != 0) {
        // A stand-alone group node with only its code set, so the picked row can show the code and
        // pickedGroupCode can read it back.
        auto node = std::make_shared<MaterialGroupData>();  // known by its code only
        node->code = material->materialGroupCode;
        groupController_->setSelectedItems({node});
    }
    // Cleared only when there is no material and set only when the material carries a pattern;
    // otherwise the user's current pick stays.
    if (packagingController_) {
        if (!material)
            packagingController_->setSelectedItems({});
        else if (material->measureUnitDefine)
            packagingController_->setSelectedItems({material->measureUnitDefine});
    }
}

std::optional<int> MaterialOrServiceForm::pickedGroupCode() const {
    // Only the first selected item counts; no selection, or an item that is not a group, gives
    // nullopt, which the events read as no group.
    const auto& items = groupController_->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    const auto group = std::dynamic_pointer_cast<MaterialGroupData>(items.first());
    return group ? std::optional<int>(group->code) : std::nullopt;
}

// Builds a new record from the trimmed inputs each time; on the services form technicalSpec keeps
// the record's default. The image fields are always 0.
std::shared_ptr<const MaterialOrService> MaterialOrServiceForm::recordOfInputs() const {
    auto record = std::make_shared<MaterialOrService>();
    record->code = code_->text().trimmed();
    record->name = name_->text().trimmed();
    record->description = description_->text().trimmed();
    if (technical_) record->technicalSpec = technical_->text().trimmed();
    record->imageIden = 0;
    record->imageGroupID = 0;
    // No pattern picked (always so on the services form): no packaging.
    record->measureUnitDefineCode = 0;
    record->companyUnitDefineDetID = 0;
    // With a pattern picked, its idenCode becomes measureUnitDefineCode and the idenCode of its
    // first detail becomes companyUnitDefineDetID. Example: pattern 7 with details 15 and 16 gives
    // 7 and 15; a pattern without details gives 7 and 0.
    if (packagingController_ && !packagingController_->selectedItems().isEmpty()) {
        if (const auto pattern = std::dynamic_pointer_cast<MeasureUnitDefineData>(
                packagingController_->selectedItems().first())) {
            record->measureUnitDefineCode = pattern->idenCode;
            if (!pattern->measureUnitDefineDets.isEmpty() && pattern->measureUnitDefineDets.first())
                record->companyUnitDefineDetID = pattern->measureUnitDefineDets.first()->idenCode;
        }
    }
    return record;
}

// The inputs and the group pick are read when the button is clicked; insert is true for Save in
// insert mode and for Save-new in update mode.
void MaterialOrServiceForm::save(bool insert) {
    const auto record = recordOfInputs();
    if (insert)
        bloc_->add(InsertMaterialOrService{record, pickedGroupCode(), kind_});
    else
        bloc_->add(UpdateMaterialOrService{record, pickedGroupCode(), kind_});
}

QCoro::Task<> MaterialOrServiceForm::confirmDelete() {
    QPointer<MaterialOrServiceForm> self(this);
    // Code and tenant are copied before the dialog opens, so the delete names the material that
    // was on show when it was asked for.
    const QString code = currentCode_;
    const int tenant = tenantID();
    const auto& texts = MaterialTexts::of(kind_);
    const bool confirmed = co_await showPersianConfirmDialog(
        this, t(texts.deleteQuestion), t(MaterialTexts::deleteConfirm), t(texts.deleteTitle));
    // The form may be destroyed while the dialog is open; the QPointer becomes null then and
    // nothing is sent. An empty code, as in insert mode, also sends nothing.
    if (!confirmed || !self || code.isEmpty()) co_return;
    bloc_->add(DeleteMaterialOrService{code, tenant, kind_});
}

void MaterialOrServiceForm::redrawToolbar(const BaseState<TenantMaterial>& state) {
    // While loading, only the spinner shows, so no action can be clicked until the call answers.
    if (state.isLoading) {
        toolbar_->showLoading();
        return;
    }
    // The tenant id is read when the toolbar is built, and Refresh and New send that value.
    const int tenant = tenantID();
    const FormToolbar::Action refresh{
        t(FormTexts::refresh), [this, tenant] {
            bloc_->add(RefreshMaterialOrService{u"-"_s, tenant, materialType(kind_)});
        }};
    switch (state.showState) {
        case FormShowState::insert:
            // Insert mode: Save inserts, and Refresh reloads the first material of the form's
            // kind.
            toolbar_->showActions({{t(FormTexts::save), [this] { save(true); }}, refresh});
            break;
        case FormShowState::update:
            // Update mode: New asks for an empty record, Save updates, Save-new inserts the inputs
            // as another record, and Remove asks before deleting.
            toolbar_->showActions({{t(FormTexts::newRecord),
                                    [this, tenant] {
                                        bloc_->add(NewMaterialOrService{tenant, kind_});
                                    }},
                                   {t(FormTexts::save), [this] { save(false); }},
                                   {t(FormTexts::saveNew), [this] { save(true); }},
                                   {t(FormTexts::remove), [this] { confirmDelete(); }, true},
                                   refresh});
            break;
        case FormShowState::insertFromOtherForm:
            // When the form was opened from another form to insert, the toolbar shows no actions.
            toolbar_->showActions({});
            break;
    }
}
