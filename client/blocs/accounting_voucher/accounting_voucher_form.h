#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/voucher_lines_bloc.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_filter_field.h"

class AccountingRowEditTable;
class FormToolbar;
class KEZSearch;
class KEZSearchController;
class LabeledDropdown;
class LabeledTextBox;
class PasteLinesBloc;
class PersianDateController;
class PersianDateField;
class QLabel;
class SessionCubit;
class QDialog;
struct SessionState;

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
        // The line table's holder, one for each form.
        std::shared_ptr<VoucherLinesBloc> linesBloc;
        // Makes the form's own search holders (voucher search, account search).
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
        std::shared_ptr<SessionCubit> session;
        // Makes the holder of a paste of lines from a sheet; none: no paste.
        std::function<std::shared_ptr<PasteLinesBloc>()> newPasteBloc;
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
    // The band over a voided voucher, or one its book's lock holds.
    QLabel* voidBand() const { return voidBand_; }
    // The question asked before a typed line would be lost, while open.
    QDialog* lineQuestion() const { return lineQuestion_; }
    QLabel* createdLine() const { return created_; }
    QLabel* createdByLine() const { return createdBy_; }
    QLabel* certifiedLine() const { return certified_; }
    QLabel* certifiedByLine() const { return certifiedBy_; }
    QLabel* bookCard() const { return book_; }
    int currentVoucherID() const { return currentVoucherID_; }
    // "1" across the row, "2" down the column: the settings drop-down's value.
    QString enterDirection() const;

    // The toolbar's actions, as its buttons run them. Each that would leave
    // the edited line first asks what becomes of it.
    void save();
    void saveAsNew();
    void newVoucher();
    void reload();
    QCoro::Task<> voidVoucher();
    // Checks lines pasted from a sheet and, once the user stores them, shows
    // the voucher's last page with them.
    void pasteLines(const QString& text);
    QCoro::Task<> changeCertified();

signals:
    void printRequested(int voucherID, int fiscalYearID);
    void excelRequested(int voucherID, int fiscalYearID);
    // "تاریخچه": the audit trail of the voucher on show (shown to a role that
    // may read the trail).
    void historyRequested(int voucherID, qint64 voucherNumber);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redrawBody(const AccountingVoucherState& state);
    void redrawToolbar(const AccountingVoucherState& state);
    void redrawInformation(const AccountingVoucherState& state);
    void redrawBook();
    void bookOrRoleChanged(const SessionState& previous, const SessionState& next);
    // True when no typed line is lost: none is being edited, it is stored,
    // or the user lets it go. False when the user stays on it.
    QCoro::Task<bool> settleLine();
    // Runs `action` once the edited line is settled.
    QCoro::Task<> afterLine(std::function<void()> action);
    bool isReadOnly(const AccountingVoucherState& state) const;
    // The header of the inputs; none (with a warning shown) when it cannot be sent.
    std::shared_ptr<AccountingVoucher> headerOfInputs(int voucherID, bool insert);
    int tenantID() const;
    int fiscalYearID() const;
    int pointID() const;
    int ownerCode() const;
    bool hasPoint() const;

    Services services_;
    std::shared_ptr<AccountingVoucherBloc> bloc_;
    std::shared_ptr<VoucherLinesBloc> linesBloc_;
    std::shared_ptr<KEZSearchBloc> searchBloc_;
    std::shared_ptr<KEZSearchBloc> accountSearchBloc_;
    bool started_ = false;
    int currentVoucherID_ = 0;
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
    QLabel* voidBand_;
    QPointer<QDialog> lineQuestion_;
};
