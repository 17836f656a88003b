#pragma once

#include <QWidget>
#include <memory>

#include "blocs/account_fiscal_year/account_fiscal_year_bloc.h"
#include "blocs/book_closing/book_year_end_panel.h"
#include "blocs/search/kezsearch_bloc.h"

class FormToolbar;
class KEZSearch;
class KEZSearchController;
class LabeledTextBox;
class PersianDateController;
class PersianDateField;
class QLabel;
class SessionCubit;

// The accounting book form: the book's name, its span of dates and a
// description, with the toolbar of its mode and a search of the tenant's
// books, and below them the year-end part (lock, closing, reopening) when
// given its holder. A stored or deleted book reloads the session, so that
// the role selector lists the tenant's books as they are now.
class AccountFiscalYearFormScreen : public QWidget {
    Q_OBJECT
public:
    AccountFiscalYearFormScreen(std::shared_ptr<AccountFiscalYearBloc> bloc,
                                std::shared_ptr<KEZSearchBloc> searchBloc,
                                std::shared_ptr<SessionCubit> session,
                                std::optional<BookYearEndPanel::Services> yearEnd = std::nullopt,
                                QWidget* parent = nullptr);

    FormToolbar* toolbar() const { return toolbar_; }
    KEZSearch* searchField() const { return search_; }
    LabeledTextBox* nameBox() const { return name_; }
    LabeledTextBox* descriptionBox() const { return description_; }
    PersianDateField* startField() const { return startField_; }
    PersianDateField* endField() const { return endField_; }
    QLabel* tenantLabel() const { return tenant_; }
    BookYearEndPanel* yearEndPanel() const { return yearEnd_; }
    int currentID() const { return currentID_; }
    static QString titleText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redrawBody(const BaseState<AccountingFiscalYear>& state);
    void redrawToolbar(const BaseState<AccountingFiscalYear>& state);
    std::shared_ptr<const AccountingFiscalYear> recordOfInputs(int id, bool trimDescription) const;
    QCoro::Task<> confirmDelete();
    int tenantID() const;
    void redrawTenant();

    std::shared_ptr<AccountFiscalYearBloc> bloc_;
    std::shared_ptr<KEZSearchBloc> searchBloc_;
    std::shared_ptr<SessionCubit> session_;
    bool started_ = false;
    int currentID_ = 0;
    FormToolbar* toolbar_;
    KEZSearch* search_ = nullptr;
    KEZSearchController* searchController_;
    QLabel* tenant_;
    LabeledTextBox* name_;
    LabeledTextBox* description_;
    PersianDateController* start_;
    PersianDateController* end_;
    PersianDateField* startField_;
    PersianDateField* endField_;
    BookYearEndPanel* yearEnd_ = nullptr;
};
