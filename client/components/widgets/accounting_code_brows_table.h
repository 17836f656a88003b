#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "datamodel/account_brows.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QTableView;
class QToolButton;
class TablePagingController;

// The rows of one page of a browse table.
class AccountBrowsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns {
        number,
        code,
        name,
        parent,
        debit,
        credit,
        remainingDebit,
        remainingCredit,
        actions,
        count
    };
    enum Roles { selectedRole = Qt::UserRole + 1, rowIndexRole };

    explicit AccountBrowsTableModel(QObject* parent = nullptr);

    void setRows(QList<std::shared_ptr<AccountBrows>> rows, int firstIndex);
    // Index into the whole list (not the page) of the selected row, or -1.
    void setSelectedIndex(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<std::shared_ptr<AccountBrows>> rows_;
    int firstIndex_ = 0;
    int selected_ = -1;
};

// The read-only table of browse rows: header, the rows of the current page,
// and a footer with the row count, the totals of the rows and the pager. A
// row is selected by a click, its edit button or the keys; the table tells
// its owner through the callbacks. Page Up and Page Down move the selection
// five rows as the arrows do one.
class AccountingCodeBrowsTable : public QWidget {
    Q_OBJECT
public:
    using RowAction = std::function<void(std::shared_ptr<AccountBrows>)>;

    AccountingCodeBrowsTable(TablePagingController* paging, QList<double> columnWeights, int headerHeight,
                             int rowHeight, QWidget* parent = nullptr);

    void setRows(QList<std::shared_ptr<AccountBrows>> rows);
    const QList<std::shared_ptr<AccountBrows>>& rows() const { return rows_; }
    void setOnRowSelected(RowAction action) { onRowSelected_ = std::move(action); }
    void setOnRowDoubleTap(RowAction action) { onRowDoubleTap_ = std::move(action); }

    std::optional<int> selectedIndex() const { return selected_; }
    int totalPages() const;
    QTableView* view() const { return view_; }
    AccountBrowsTableModel* model() const { return model_; }
    QComboBox* pageSizeBox() const { return pageSize_; }
    QList<QToolButton*> pageButtons() const { return pageButtons_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }
    QString rowCountText() const;
    QString totalDebitText() const;
    QString totalCreditText() const;
    QString pageText() const;

    void _startEdit(int index, bool asDoubleTap);
    void _cancelEdit();
    void _saveEdit();
    void prevClick();
    void nextClick();
    // A click in the action cell of a shown row: the first button (edit, or
    // save on the selected row) or the second (cancel on the selected row;
    // nothing is drawn there on a plain row).
    void actionClicked(int index, bool firstButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool tableKeyEvent(QKeyEvent* event);
    void goToPage(int page);
    void redraw();
    void drowPages();
    void fitColumns();

    TablePagingController* paging_;
    QList<double> weights_;
    QList<std::shared_ptr<AccountBrows>> rows_;
    std::optional<int> selected_;
    RowAction onRowSelected_;
    RowAction onRowDoubleTap_;
    AccountBrowsTableModel* model_;
    QTableView* view_;
    QLabel* rowCount_;
    QLabel* totalDebit_;
    QLabel* totalCredit_;
    QComboBox* pageSize_;
    QLabel* pageLabel_;
    QHBoxLayout* pageButtonsLayout_;
    QList<QToolButton*> pageButtons_;
    QToolButton* back_;
    QToolButton* forward_;
};
