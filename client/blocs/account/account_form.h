#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/account/account_bloc.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_filter_field.h"

class AccountingCodeGroup;
class FormToolbar;
class KEZSearch;
class KEZSearchController;
class LabeleAttachedTextbox;
class LabeledDropdown;
class LabeledTextBox;
class QLabel;
class SectionCard;
class SessionCubit;

// The title and second text of an account or group in a search list or as
// a pick.
QString accountLevelWord(int accountTypeCode);
QString accountNatureWord(std::optional<int> accountStateCode);
// The texts of an account in an account search list.
SearchRowTexts accountSearchRowTexts(const SearchRecord& record);
// The texts of an account picked into a list of accounts: its full code and name.
SearchRowTexts pickedAccountTexts(const SearchRecord& record);

// The chart of accounts form: level, group or parent, code under the
// parent's full code, name, nature and description, with the toolbar of its
// mode, a search of the tenant's accounts and the account tree.
class AccountFormScreen : public QWidget {
    Q_OBJECT
public:
    using GroupHandBack = std::function<void(std::shared_ptr<const AccountingCodeGroup>)>;
    struct Services {
        std::shared_ptr<AccountBloc> bloc;
        // Makes a search holder for each of the form's three search fields.
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        std::shared_ptr<SessionCubit> session;
        // Opens the group form to create a group; it calls back with the group.
        std::function<void(GroupHandBack)> openGroupForm;
        // Opens the account tree; it calls back with a double-clicked account's id.
        std::function<void(QWidget* over, int tenantID, int fiscalYearID, std::function<void(int accountID)>)>
            openTree;
    };

    explicit AccountFormScreen(Services services, QWidget* parent = nullptr);

    FormToolbar* toolbar() const { return toolbar_; }
    KEZSearch* accountSearch() const { return search_; }
    KEZSearch* parentSearch() const { return parentSearch_; }
    KEZSearch* groupSearch() const { return groupSearch_; }
    KEZSearchController* parentSelection() const { return parentController_; }
    KEZSearchController* groupSelection() const { return groupController_; }
    LabeledDropdown* levelBox() const { return level_; }
    LabeledDropdown* natureBox() const { return nature_; }
    LabeleAttachedTextbox* codeBox() const { return code_; }
    LabeledTextBox* nameBox() const { return name_; }
    LabeledTextBox* descriptionBox() const { return description_; }
    SectionCard* parentSection() const { return parentSection_; }
    SectionCard* groupSection() const { return groupSection_; }
    int currentAccountID() const { return currentAccountID_; }
    int levelIndex() const { return levelIndex_; }
    static QString titleText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redrawBody(const AccountingCodeState& state);
    void redrawSections();
    void redrawCodePrefix();
    void redrawToolbar(const AccountingCodeState& state);
    void redrawTenant();
    // Builds the account of the inputs and sends it; tells why when it cannot.
    void save(bool insert, int accountID);
    int tenantID() const;
    int fiscalYearID() const;
    static int levelIndexOf(int level);

    Services services_;
    std::shared_ptr<AccountBloc> bloc_;
    bool started_ = false;
    int currentAccountID_ = 0;
    int levelIndex_ = 0;
    FormToolbar* toolbar_;
    KEZSearch* search_ = nullptr;
    KEZSearch* parentSearch_ = nullptr;
    KEZSearch* groupSearch_ = nullptr;
    KEZSearchController* searchController_;
    KEZSearchController* parentController_;
    KEZSearchController* groupController_;
    QLabel* tenant_;
    LabeledDropdown* level_;
    SectionCard* parentSection_;
    LabeleAttachedTextbox* code_;
    LabeledTextBox* name_;
    LabeledDropdown* nature_;
    SectionCard* groupSection_;
    LabeledTextBox* description_;
};
