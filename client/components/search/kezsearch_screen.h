#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "blocs/search/kezsearch_bloc.h"
#include "components/search/kezsearch_filter_field.h"
#include "components/search/kezsearch_modal.h"

class KEZSearchController;
class QLabel;
class QLineEdit;
class QListWidget;
class QAbstractButton;
class QTimer;
class QVBoxLayout;

// What a form sets on a search field.
struct KEZSearchSettings {
    QPointer<KEZSearchController> controller;
    QString labelText;
    std::function<void()> onAdd;
    QList<SearchDropdownField> filterFields;
    SearchParams extraParams;
    QString searchKey;
    std::function<void(const SearchRecord&)> returnSelectedValue;
    SearchRowBuilder searchRowBuilder;
    SearchRowBuilder selectedRowBuilder;
    SearchType searchType = SearchType::searchButton;
    SelectType selectType = SelectType::singleItemSelect;
    // Each pick is added after the records already selected (a list in the
    // order picked) instead of replacing them.
    bool appendPicks = false;
    DataStructure dataStructure = DataStructure::simpleTableData;
    bool showAddButton = false;
    bool iconOnly = false;
};

// A search field: a button that opens the search modal, or a box of the
// selected records with buttons for the modal and an inline type-ahead.
class KEZSearch : public QWidget {
    Q_OBJECT
public:
    KEZSearch(std::shared_ptr<KEZSearchBloc> bloc, KEZSearchSettings settings, QWidget* parent = nullptr);

    // Opens the modal on this field's holder; the modal is returned for tests.
    KEZSearchModal* openModal();
    KEZSearchModal* modal() const { return modal_; }
    QAbstractButton* searchButton() const { return searchButton_; }
    QAbstractButton* filterButton() const { return filterButton_; }
    QAbstractButton* addButton() const { return addButton_; }
    QLineEdit* typeAheadEdit() const { return typeAhead_; }
    QListWidget* suggestionList() const { return suggestions_; }
    // The line shown in place of suggestions ("" when rows show).
    QString suggestionNote() const;
    QList<QAbstractButton*> clearButtons() const { return clearButtons_; }

    // The parameters of the next searches (the session's tenant may come later).
    void setExtraParams(SearchParams params) { settings_.extraParams = std::move(params); }

    // Reports a pick: the holder first, then the form.
    void reportPick(const SearchRecord& record);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtonMode();
    void buildBoxMode();
    void redrawSelection();
    void redraw(const KEZSearchState& previous, const KEZSearchState& next);
    QCoro::Task<> suggest(QString text);
    // Shows `widget` on the window just below the type-ahead, as wide.
    void placeOnWindow(QWidget* widget, int height);

    std::shared_ptr<KEZSearchBloc> bloc_;
    KEZSearchSettings settings_;
    QPointer<KEZSearchModal> modal_;
    QAbstractButton* searchButton_ = nullptr;
    QAbstractButton* filterButton_ = nullptr;
    QAbstractButton* addButton_ = nullptr;
    QVBoxLayout* selectedRows_ = nullptr;
    QList<QAbstractButton*> clearButtons_;
    QLineEdit* typeAhead_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    QLabel* suggestionNote_ = nullptr;
    QTimer* debounce_ = nullptr;
    SearchRecords suggested_;
    quint64 suggestGeneration_ = 0;
};
