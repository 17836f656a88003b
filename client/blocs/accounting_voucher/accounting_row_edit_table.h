#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/accounting_voucher/voucher_lines_bloc.h"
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
class AccountingRowEditTable;

// Draws the edit and delete buttons of read-only rows, makes the inputs of
// the row being edited and commits what is typed into them to the holder.
class VoucherLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit VoucherLineDelegate(AccountingRowEditTable* table);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // Sends the editor's text to the line holder; the model follows its state.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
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
    // The editor's value has changed: committed through setModelData.
    void commit(QWidget* editor) { emit commitData(editor); }
    // The table is going: an editor losing its focus while the view is torn
    // down commits nothing.
    void detach() { table_ = nullptr; }

private:
    AccountingRowEditTable* table_;
    QPixmap edit_;
    QPixmap delete_;
};

// The lines of a stored voucher, drawn from the state of its VoucherLinesBloc:
// one page at a time, the edited row with its inputs, the notice of the last
// refusal, the counts, totals and pager. Keys and clicks become the holder's
// events; the model changes only when the holder's state does.
class AccountingRowEditTable : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<VoucherLinesBloc> bloc;
        // The account suggestions for a typed code.
        KEZOverlayTypeAhead::SearchAction suggestions;
        // A search holder for the search button of the code input.
        std::function<std::shared_ptr<KEZSearchBloc>()> newSearchBloc;
    };

    explicit AccountingRowEditTable(Services services, QWidget* parent = nullptr);
    ~AccountingRowEditTable() override;

    // Enter moves across the row (false: code, description, debit, credit,
    // then the next row) or down the column (true).
    // The user's choice, kept by the holder.
    void setEnterMovesDown(bool down);
    bool enterMovesDown() const;

    // The red mark: asks whether to add the balancing line.
    void balanceVoucher();

    const VoucherLinesState& state() const { return services_.bloc->state(); }
    VoucherLinesBloc* bloc() const { return services_.bloc.get(); }
    int editingIndex() const { return state().editingRow; }
    bool isBusy() const { return state().busy(); }
    int pageCount() const { return state().pageCount(); }
    qint64 shownDebit() const { return state().sumDebit; }
    qint64 shownCredit() const { return state().sumCredit; }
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
    QToolButton* pasteButton() const { return paste_; }
    QList<QPushButton*> pageButtons() const { return pageButtons_; }
    QDialog* balanceDialog() const { return balanceDialog_; }

    // Made by the delegate for the edited row.
    QWidget* makeEditor(int column, QWidget* parent);
    // The delegate's commit of an editor of `column`.
    void commitEditor(QWidget* editor, int column);

signals:
    // A new page of rows is drawn.
    void pageDrawn();
    // Rows copied from a spreadsheet were pasted (the paste button, or
    // Ctrl+V with text of several cells or rows).
    void linesPasted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw(const VoucherLinesState& previous, const VoucherLinesState& next);
    void redrawFooter(const VoucherLinesState& state);
    void redrawPager(const VoucherLinesState& state);
    void openEditors(int row);
    void closeEditors();
    // Writes the typed values into the inputs; `force` also where an input
    // already holds the same value in another spelling.
    void fillInputs(const VoucherLineDraft& draft, bool force);
    void focusLater(QWidget* widget);
    void focusColumn(int column);
    int focusedColumn() const;
    void pickAccount(const std::shared_ptr<AccountingCode>& account);
    // Enter in the input of `column`.
    void enterIn(int column);

    Services services_;
    // The row whose inputs are open, and the edit they belong to.
    int openRow_ = -1;
    int openSession_ = -1;

    VoucherLinesModel* model_;
    QTableView* view_;
    VoucherLineDelegate* delegate_;
    QLabel* notice_;
    QToolButton* add_;
    QToolButton* paste_;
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
