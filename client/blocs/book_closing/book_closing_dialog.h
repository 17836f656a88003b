#pragma once

#include <QDialog>
#include <memory>

#include "blocs/book_closing/book_closing_bloc.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Close the year": the result account to close income and expense into,
// the accounts' balances before the closing and what the next book opens
// with, the three vouchers to be made, and the confirmation. It asks for the
// preview when it opens and again for another result account; it accepts
// once the closing is made.
class BookClosingDialog : public QDialog {
    Q_OBJECT
public:
    BookClosingDialog(std::shared_ptr<BookClosingBloc> bloc, int tenantID, int fiscalYearID,
                      QWidget* parent = nullptr);

    QComboBox* resultAccounts() const { return results_; }
    QTableWidget* balances() const { return balances_; }
    QTableWidget* vouchers() const { return vouchers_; }
    QLabel* warning() const { return warning_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void redraw(const BookClosingState& state);
    void close();

    std::shared_ptr<BookClosingBloc> bloc_;
    int tenantID_;
    int fiscalYearID_;
    QComboBox* results_;
    QLabel* warning_;
    QLabel* next_;
    QTableWidget* balances_;
    QTableWidget* vouchers_;
    QProgressBar* progress_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};
