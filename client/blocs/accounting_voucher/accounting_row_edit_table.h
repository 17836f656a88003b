#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/voucher_lines_model.h"
#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kez_overlay_type_ahead.h"
#include "components/widgets/number_textfield.h"

class KEZSearch;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class TablePagingController;
class AccountingRowEditTable;

// Draws the edit and delete buttons of read-only rows and makes the inputs
// of the row being edited.
class VoucherLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit VoucherLineDelegate(AccountingRowEditTable* table);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The edit (0) and delete (1) buttons of a read-only row's last cell.
    static QRect buttonRect(const QRect& cell, int which);

private:
    AccountingRowEditTable* table_;
    QPixmap edit_;
    QPixmap delete_;
};

// The lines of a stored voucher, one page at a time, one line edited at a
// time in place and stored on the server as soon as it is confirmed.
// Leaving an edited line by any way stores it first; a refused store shows
// the server's word in the notice line and puts the line back as stored.
class AccountingRowEditTable : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AccountingVoucherBloc> bloc;
        // The account suggestions for a typed code.
        KEZOverlayTypeAhead::SearchAction suggestions;
        // A search holder for the search button of the code input.
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
    };

    AccountingRowEditTable(Services services, TablePagingController* paging, QWidget* parent = nullptr);
    ~AccountingRowEditTable() override;

    // The owner draws the table anew: the voucher, the page of lines it
    // holds and the voucher's totals.
    void setVoucher(int voucherID, int fiscalYearID, const VoucherLines& lines, double sumDebit,
                    double sumCredit);

    // Editing.
    void startEdit(int row);
    void cancelEdit();
    // Stores the edited row when it differs from the stored line; true when
    // it is stored (or had nothing to store).
    QCoro::Task<bool> saveEdit();
    QCoro::Task<> addRow();
    QCoro::Task<> deleteRow(int row);
    // Stores the edited row, then goes on: the row, a page or a page size.
    QCoro::Task<> moveToRow(int row);
    QCoro::Task<> goToPage(int page);
    QCoro::Task<> changePageSize(int size);
    // Loads the current page; false when the reply was not drawn.
    QCoro::Task<bool> load();
    // The red mark: asks whether to add the balancing line.
    void balanceVoucher();
    void insertCell();
    void insertAllCells();

    int editingIndex() const { return model_->editingRow(); }
    bool isBusy() const { return busy_; }
    int pageCount() const;
    double shownDebit() const { return sumDebit_; }
    double shownCredit() const { return sumCredit_; }
    const VoucherLines& lines() const { return model_->lines(); }

    QTableView* view() const { return view_; }
    VoucherLinesModel* model() const { return model_; }
    KEZOverlayTypeAhead* codeInput() const { return codeInput_; }
    QLineEdit* descriptionInput() const { return descriptionInput_; }
    CommaNumberTextField* debitInput() const { return debitInput_; }
    CommaNumberTextField* creditInput() const { return creditInput_; }
    QLabel* notice() const { return notice_; }
    QLabel* rowCountLabel() const { return rowCountLabel_; }
    QLabel* totalsLabel() const { return totalsLabel_; }
    QLabel* pageLabel() const { return pageLabel_; }
    QToolButton* balanceMark() const { return balanceMark_; }
    QComboBox* pageSizeBox() const { return pageSize_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* addButton() const { return add_; }
    QList<QPushButton*> pageButtons() const { return pageButtons_; }
    QDialog* balanceDialog() const { return balanceDialog_; }

    // Made by the delegate for the edited row.
    QWidget* makeEditor(int column, QWidget* parent);

signals:
    // The line list changed locally (a pick, a copy, a new line).
    void rowsChanged();
    // A page of lines from the server is drawn.
    void pageDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows, counts and totals from a voucher the server answered with.
    void takeVoucher(const AccountingVoucher& voucher);
    void showNotice(const QString& message);
    void redrawFooter();
    void redrawPager();
    void openEditors();
    void closeEditors();
    void fillInputs(const AccountingVoucherLine& line);
    void focusLater(QWidget* widget);
    void pickAccount(const std::shared_ptr<AccountingCode>& account);
    bool editedRowDiffers() const;
    QCoro::Task<> enterInCredit();
    QCoro::Task<> keyMove(int key);
    QCoro::Task<> addBalancingLine();
    void setBusy(bool busy);
    std::shared_ptr<AccountingVoucherLine> editedLine() const;
    static double amountOf(const QString& text);

    Services services_;
    QPointer<TablePagingController> paging_;
    int voucherID_ = 0;
    int fiscalYearID_ = 0;
    double sumDebit_ = 0;
    double sumCredit_ = 0;
    bool busy_ = false;
    // A line store or delete is on its way: one at a time.
    bool storing_ = false;
    // Bumped by every request that brings a page: only the latest is drawn.
    quint64 pageRequest_ = 0;
    // The edited line as the server has it, to tell an edit and to put back.
    std::optional<AccountingVoucherLine> stored_;

    VoucherLinesModel* model_;
    QTableView* view_;
    VoucherLineDelegate* delegate_;
    QLabel* notice_;
    QToolButton* add_;
    QLabel* rowCountLabel_;
    QLabel* totalsLabel_;
    QToolButton* balanceMark_;
    QComboBox* pageSize_;
    QLabel* pageLabel_;
    QHBoxLayout* pageButtonRow_;
    QList<QPushButton*> pageButtons_;
    QToolButton* previous_;
    QToolButton* next_;
    QPointer<QDialog> balanceDialog_;

    QPointer<KEZOverlayTypeAhead> codeInput_;
    QPointer<QLineEdit> descriptionInput_;
    QPointer<CommaNumberTextField> debitInput_;
    QPointer<CommaNumberTextField> creditInput_;
    QPointer<QStackedWidget> operations_;
};
