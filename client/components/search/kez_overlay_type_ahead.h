#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "datamodel/accounting_code.h"

class QFrame;
class QLineEdit;
class QListWidget;
class QProgressBar;

// An account code field: Enter searches the typed code; one match is picked
// at once, several open a list under the field to choose from by mouse or
// keys.
class KEZOverlayTypeAhead : public QWidget {
    Q_OBJECT
public:
    using Accounts = QList<std::shared_ptr<AccountingCode>>;
    using SearchAction = std::function<QCoro::Task<Accounts>(QString text)>;
    using PickAction = std::function<void(const std::shared_ptr<AccountingCode>&)>;

    KEZOverlayTypeAhead(SearchAction search, PickAction pick, QWidget* searchField = nullptr,
                        QWidget* parent = nullptr);
    ~KEZOverlayTypeAhead() override;

    QLineEdit* lineEdit() const { return edit_; }
    // The floating list, while open.
    QFrame* overlay() const { return overlay_; }
    bool isOpen() const { return overlay_ != nullptr; }
    QListWidget* list() const { return list_; }
    int highlighted() const { return highlighted_; }
    bool isLoading() const { return loading_; }

    void closeList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> runSearch();
    void openList();
    void drawList();
    void place();
    void pick(int index);

    SearchAction search_;
    PickAction pick_;
    QLineEdit* edit_;
    QPointer<QFrame> overlay_;
    QListWidget* list_ = nullptr;
    QProgressBar* busy_ = nullptr;
    Accounts records_;
    bool loading_ = false;
    int highlighted_ = 0;
    quint64 generation_ = 0;
};
