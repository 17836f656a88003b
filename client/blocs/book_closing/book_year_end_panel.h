#pragma once

#include <QFrame>
#include <functional>
#include <memory>

#include "blocs/book_closing/book_closing_bloc.h"

class QComboBox;
class QLabel;
class QPushButton;

// The year-end part of the fiscal year form: whether the book is closed and
// up to which day its vouchers are locked, the lock up to a month's end and
// the unlock, and closing or reopening the year. Each control shows only to
// a role with its permission.
class BookYearEndPanel : public QFrame {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<BookClosingBloc> bloc;
        std::function<int()> tenantID;
        std::function<bool(const QString& permission)> can;
        // After a closing: the next book is chosen and its opening shown.
        std::function<void(const BookClosingDone& done)> openNextBook;
    };
    explicit BookYearEndPanel(Services services, QWidget* parent = nullptr);

    // The stored book on show; none hides the panel.
    void showYear(std::shared_ptr<const AccountingFiscalYear> year);

    QLabel* stateLabel() const { return state_; }
    QLabel* lockLabel() const { return lock_; }
    QComboBox* monthEnds() const { return monthEnds_; }
    QPushButton* lockButton() const { return lockButton_; }
    QPushButton* unlockButton() const { return unlockButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* reopenButton() const { return reopenButton_; }

private:
    void redraw();
    void openClosing();
    QCoro::Task<> confirmReopen();

    Services services_;
    std::shared_ptr<const AccountingFiscalYear> year_;
    QLabel* state_;
    QLabel* lock_;
    QComboBox* monthEnds_;
    QPushButton* lockButton_;
    QPushButton* unlockButton_;
    QPushButton* closeButton_;
    QPushButton* reopenButton_;
};
