#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "blocs/material_or_service/material_or_service_bloc.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_filter_field.h"

class FormToolbar;
class KEZSearch;
class KEZSearchController;
class LabeledTextBox;
class MaterialGroupData;
class MeasureUnitDefineData;
class QLabel;
class SectionCard;
class SessionCubit;

// The goods or services form: code (Enter checks who holds it), name, the
// group picked from its tree, for goods a packaging pattern, and a
// description, with the toolbar of its mode and a search of the tenant's
// materials of the form's own kind.
class MaterialOrServiceForm : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<MaterialOrServiceBloc> bloc;
        // The application-wide holder of the toolbar search.
        std::shared_ptr<KEZSearchBloc> searchBloc;
        // Makes the holder of each of the form's own search fields.
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        std::shared_ptr<SessionCubit> session;
    };

    MaterialOrServiceForm(MaterialKind kind, Services services, QWidget* parent = nullptr);

    MaterialKind kind() const { return kind_; }
    FormToolbar* toolbar() const { return toolbar_; }
    KEZSearch* materialSearch() const { return search_; }
    KEZSearch* groupSearch() const { return groupSearch_; }
    KEZSearch* packagingSearch() const { return packagingSearch_; }  // none on the services form
    KEZSearchController* groupSelection() const { return groupController_; }
    KEZSearchController* packagingSelection() const { return packagingController_; }
    LabeledTextBox* codeBox() const { return code_; }
    LabeledTextBox* nameBox() const { return name_; }
    LabeledTextBox* technicalBox() const { return technical_; }  // none on the services form
    LabeledTextBox* descriptionBox() const { return description_; }
    QLabel* tenantLabel() const { return tenant_; }
    // The code of the stored material on show ("" in insert mode).
    QString currentCode() const { return currentCode_; }
    // The `idenCode` of the first chart point of the session's role, else 0.
    int pointID() const;

    // The search key of the tenant's materials of a kind, and the kind's
    // number on the server (1 goods, 2 services).
    static QString materialsKey(MaterialKind kind);
    static int materialType(MaterialKind kind);
    // The group tree's search key of a kind.
    static QString groupKey(MaterialKind kind);
    // The texts of a material's row in the toolbar search (title; subtitle).
    static SearchRowTexts materialRowTexts(const SearchRecord& record);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redrawBody(const BaseState<TenantMaterial>& state);
    void redrawToolbar(const BaseState<TenantMaterial>& state);
    void redrawTenant();
    void checkCode();
    void save(bool insert);
    std::shared_ptr<const MaterialOrService> recordOfInputs() const;
    std::optional<int> pickedGroupCode() const;
    QCoro::Task<> confirmDelete();
    int tenantID() const;
    QString text(const char16_t* goods, const char16_t* services) const;

    MaterialKind kind_;
    Services services_;
    std::shared_ptr<MaterialOrServiceBloc> bloc_;
    bool started_ = false;
    QString currentCode_;
    FormToolbar* toolbar_;
    KEZSearch* search_ = nullptr;
    KEZSearch* groupSearch_ = nullptr;
    KEZSearch* packagingSearch_ = nullptr;
    KEZSearchController* searchController_;
    KEZSearchController* groupController_;
    KEZSearchController* packagingController_ = nullptr;
    QLabel* tenant_;
    LabeledTextBox* code_;
    LabeledTextBox* name_;
    SectionCard* groupSection_;
    SectionCard* packagingSection_ = nullptr;
    LabeledTextBox* technical_ = nullptr;
    LabeledTextBox* description_;
};

// The goods form, "material" in the route table.
class MaterialFormScreen : public MaterialOrServiceForm {
    Q_OBJECT
public:
    explicit MaterialFormScreen(Services services, QWidget* parent = nullptr)
        : MaterialOrServiceForm(MaterialKind::goods, std::move(services), parent) {}
    static QString titleText();
};

// The services form, "service" in the route table.
class ServiceFormScreen : public MaterialOrServiceForm {
    Q_OBJECT
public:
    explicit ServiceFormScreen(Services services, QWidget* parent = nullptr)
        : MaterialOrServiceForm(MaterialKind::services, std::move(services), parent) {}
    static QString titleText();
};
