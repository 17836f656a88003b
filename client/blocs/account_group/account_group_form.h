#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/account_group/account_group_bloc.h"
#include "blocs/search/kezsearch_bloc.h"

class FormToolbar;
class KEZSearch;
class KEZSearchController;
class LabeledTextBox;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class SessionCubit;

// The entity kinds of a group: three parents with their kinds.
struct EntityTypeChoice {
    int value = 0;
    QString label;
    QList<std::pair<int, QString>> children;
};
const QList<EntityTypeChoice>& groupEntityTypes();

// The account group form: the group's name, description and kind, with the
// toolbar of its mode and a search of the tenant's groups. Opened from the
// menu it sits in the main layout; opened from another form it hands the
// saved group back and closes.
class AccountGroupFormScreen : public QWidget {
    Q_OBJECT
public:
    using HandBack = std::function<void(std::shared_ptr<const AccountingCodeGroup>)>;

    AccountGroupFormScreen(FormStartState startState, std::shared_ptr<AccountGroupBloc> bloc,
                           std::shared_ptr<KEZSearchBloc> searchBloc, std::shared_ptr<SessionCubit> session,
                           HandBack handBack = {}, QWidget* parent = nullptr);

    FormToolbar* toolbar() const { return toolbar_; }
    KEZSearch* searchField() const { return search_; }
    LabeledTextBox* nameBox() const { return name_; }
    LabeledTextBox* descriptionBox() const { return description_; }
    QLabel* tenantLabel() const { return tenant_; }
    QList<QRadioButton*> parentButtons() const { return parentButtons_; }
    QList<QRadioButton*> childButtons() const { return childButtons_; }
    QString entityTypeText() const;
    int currentCode() const { return currentCode_; }
    static QString titleText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redrawBody(const BaseState<AccountingCodeGroup>& state);
    void redrawChoice(const BaseState<AccountingCodeGroup>& state);
    void redrawToolbar(const BaseState<AccountingCodeGroup>& state);
    std::shared_ptr<const AccountingCodeGroup> recordOfInputs(int code) const;
    void save(bool insert, int code);
    QCoro::Task<> confirmDelete();
    int tenantID() const;
    void redrawTenant();
    void closeScreen();

    FormStartState startState_;
    std::shared_ptr<AccountGroupBloc> bloc_;
    std::shared_ptr<KEZSearchBloc> searchBloc_;
    std::shared_ptr<SessionCubit> session_;
    HandBack handBack_;
    bool started_ = false;
    bool handedBack_ = false;
    int currentCode_ = 0;
    FormToolbar* toolbar_;
    KEZSearch* search_ = nullptr;
    KEZSearchController* searchController_;
    QLabel* tenant_;
    LabeledTextBox* name_;
    LabeledTextBox* description_;
    QLineEdit* entityType_;  // hidden: the kind the save sends
    QGridLayout* choice_;
    QList<QRadioButton*> parentButtons_;
    QList<QRadioButton*> childButtons_;
};
