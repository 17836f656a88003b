#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_filter_field.h"

class AccountingRowEditTable;
class FormToolbar;
class KEZSearch;
class KEZSearchController;
class LabeledDropdown;
class LabeledTextBox;
class PersianDateController;
class PersianDateField;
class QLabel;
class SessionCubit;
class TablePagingController;

// The texts of a voucher in the voucher search list.
SearchRowTexts voucherSearchRow(const SearchRecord& record);

// The accounting voucher screen: the header of one voucher, its paged line
// table once it is stored, who created and certified it, and the toolbar
// of its mode. "چاپ" and "اکسل" are told through printRequested and
// excelRequested with the voucher on show; AccountingVoucherBloc::wholeVoucher
// fetches it with all its lines.
class AccountingVoucherFormScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AccountingVoucherBloc> bloc;
        // Makes the form's own search holders (voucher search, account search).
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        std::shared_ptr<SessionCubit> session;
    };

    explicit AccountingVoucherFormScreen(Services services, QWidget* parent = nullptr);
    ~AccountingVoucherFormScreen() override;

    static QString titleText();
    // The settings dialog's content and title, for the main layout.
    std::pair<QWidget*, QString> settingsContent();

    FormToolbar* toolbar() const { return toolbar_; }
    KEZSearch* voucherSearch() const { return search_; }
    LabeledTextBox* numberBox() const { return number_; }
    PersianDateField* dateField() const { return dateField_; }
    PersianDateController* dateController() const { return date_; }
    LabeledDropdown* typeBox() const { return type_; }
    LabeledTextBox* descriptionBox() const { return description_; }
    AccountingRowEditTable* lineTable() const { return table_; }
    TablePagingController* paging() const { return paging_; }
    QLabel* createdLine() const { return created_; }
    QLabel* createdByLine() const { return createdBy_; }
    QLabel* certifiedLine() const { return certified_; }
    QLabel* certifiedByLine() const { return certifiedBy_; }
    QLabel* bookCard() const { return book_; }
    int currentVoucherID() const { return currentVoucherID_; }
    QString enterDirection() const { return settingsValue_; }

    // The toolbar's actions, as its buttons run them.
    void save();
    void saveAsNew();
    QCoro::Task<> voidVoucher();
    QCoro::Task<> changeCertified();

signals:
    void printRequested(int voucherID, int fiscalYearID);
    void excelRequested(int voucherID, int fiscalYearID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redrawBody(const AccountingVoucherState& state);
    void redrawToolbar(const AccountingVoucherState& state);
    void redrawInformation(const AccountingVoucherState& state);
    void redrawBook();
    // The header of the inputs; none (with a warning shown) when it cannot be sent.
    std::shared_ptr<AccountingVoucher> headerOfInputs(int voucherID, bool insert);
    int tenantID() const;
    int fiscalYearID() const;
    int pointID() const;
    int ownerCode() const;
    bool hasPoint() const;

    Services services_;
    std::shared_ptr<AccountingVoucherBloc> bloc_;
    std::shared_ptr<KEZSearchBloc> searchBloc_;
    std::shared_ptr<KEZSearchBloc> accountSearchBloc_;
    bool started_ = false;
    int currentVoucherID_ = 0;
    QString settingsValue_;
    TablePagingController* paging_;
    KEZSearchController* searchController_;
    FormToolbar* toolbar_;
    KEZSearch* search_ = nullptr;
    QLabel* book_;
    LabeledTextBox* number_;
    PersianDateController* date_;
    PersianDateField* dateField_;
    LabeledDropdown* type_;
    LabeledTextBox* description_;
    AccountingRowEditTable* table_;
    QLabel* created_;
    QLabel* createdBy_;
    QLabel* certified_;
    QLabel* certifiedBy_;
};
