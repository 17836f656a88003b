#pragma once

#include <QDialog>
#include <memory>

#include "blocs/accounting_voucher/paste_lines_bloc.h"

class QLabel;
class QPushButton;
class QTableWidget;

// Lines pasted from a spreadsheet, before they are stored: every row with
// the account the server found for its code, the refused rows marked with
// their reason, and the store, offered only when no row is refused. It
// accepts once the rows are stored.
class PasteLinesDialog : public QDialog {
    Q_OBJECT
public:
    PasteLinesDialog(std::shared_ptr<PasteLinesBloc> bloc, int pageSize, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLabel* summary() const { return summary_; }
    QPushButton* storeButton() const { return store_; }

private:
    void redraw(const PasteLinesState& state);

    std::shared_ptr<PasteLinesBloc> bloc_;
    QTableWidget* table_;
    QLabel* summary_;
    QPushButton* store_;
};
