#pragma once

#include <QDialog>
#include <memory>

#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_filter_field.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class SearchRowsModel;

// What a search modal searches and how it draws a row.
struct KEZSearchModalSettings {
    SearchRowBuilder searchRowBuilder;
    QList<SearchDropdownField> filterFields;
    QString searchKey;
    SearchParams extraParams;
    DataStructure dataStructure = DataStructure::simpleTableData;
};

// The pages a pager shows: the first, the last and a window around the
// current one; 0 marks a gap.
QList<int> pageWindow(int currentPage, int pageCount, int radius = 2);

// The page of a search: the counts and pages, a text to search for, the
// drop-down filters and the rows; a tapped row is handed back by picked().
class KEZSearchModal : public QDialog {
    Q_OBJECT
public:
    KEZSearchModal(std::shared_ptr<KEZSearchBloc> bloc, KEZSearchModalSettings settings,
                   QWidget* parent = nullptr);

    QLabel* countLabel() const { return countLabel_; }
    QList<QPushButton*> pageButtons() const;
    QLineEdit* queryEdit() const { return queryEdit_; }
    QList<QComboBox*> filterBoxes() const { return filterBoxes_; }
    QTableView* table() const { return table_; }
    SearchRowsModel* rows() const { return model_; }
    // The text shown in place of the rows ("" while rows show).
    QString emptyText() const;

    // Taps row `row` in the column `column` (0 opens or closes a branch).
    void activateRow(int row, int column);
    // Searches again from the first page with one drop-down filter set, as
    // its box would; the box shows it once the holder has it.
    void applyFilter(const QString& key, const QVariant& value);

signals:
    void picked(SearchRecord record);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw(const KEZSearchState& state);
    void rebuildPager(const KEZSearchState& state);
    void search(const QString& query, int page, const SearchParams& filters);

    std::shared_ptr<KEZSearchBloc> bloc_;
    KEZSearchModalSettings settings_;
    bool searched_ = false;
    QLabel* countLabel_;
    QHBoxLayout* pager_;
    QLineEdit* queryEdit_;
    QList<QComboBox*> filterBoxes_;
    QStackedWidget* results_;
    QWidget* progress_;
    QLabel* emptyLabel_;
    QTableView* table_;
    SearchRowsModel* model_;
    int pagerPage_ = -1;
    int pagerCount_ = -1;
};
