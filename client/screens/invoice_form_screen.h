#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "blocs/invoice/invoice_bloc.h"

class LabeledTextBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What the boxes of one line hold; an empty box keeps the line's initial value.
struct InvoiceLineInput {
    QString description;
    QString quantity;
    QString unitPrice;
};

// The line of the inputs, or why it cannot be one (a quantity that is not a
// whole number of at least 0, a price that is not a number of at least 0):
// such input is refused instead of being stored as 1 or 0.0. `lineNumber`
// counts from 1 and names the line in the message.
struct InvoiceLineParse {
    std::optional<InvoiceLine> line;
    QString refusal;
};
InvoiceLineParse parseInvoiceLine(const InvoiceLineInput& input, int lineNumber);
// A line whose three boxes are empty or blank: it is not sent, and an invoice
// of such lines only is refused before it leaves the form.
bool isBlankInvoiceLine(const InvoiceLineInput& input);

// The sales invoice form: a memo and the lines, each a description, a
// quantity and a unit price. "ذخیره" sends the invoice; a stored invoice is
// announced and closes the form, a refused one keeps it open with its lines.
// An invoice without a line that says anything is refused on the form.
class InvoiceFormScreen : public QWidget {
    Q_OBJECT
public:
    // `close` is called with true once the invoice is stored.
    InvoiceFormScreen(std::shared_ptr<InvoiceBloc> bloc, std::function<void(bool)> close,
                      QWidget* parent = nullptr);

    static QString titleText();
    static QString titleElementText();

    LabeledTextBox* memoBox() const { return memo_; }
    QPushButton* addLineButton() const { return addLine_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* customerLabel() const { return customer_; }
    QDateTime invoiceDate() const { return date_; }
    int lineCount() const { return int(lines_.size()); }
    LabeledTextBox* descriptionBox(int line) const { return lines_.at(line).description; }
    LabeledTextBox* quantityBox(int line) const { return lines_.at(line).quantity; }
    LabeledTextBox* unitPriceBox(int line) const { return lines_.at(line).unitPrice; }
    // The message shown under the lines ("" when none).
    QString message() const;

private:
    struct LineBoxes {
        LabeledTextBox* description;
        LabeledTextBox* quantity;
        LabeledTextBox* unitPrice;
    };

    void addLine();
    void saveInvoice();
    void showMessage(const QString& text);

    std::shared_ptr<InvoiceBloc> bloc_;
    std::function<void(bool)> close_;
    QDateTime date_;
    QLabel* customer_;
    LabeledTextBox* memo_;
    QPushButton* addLine_;
    QVBoxLayout* linesLayout_;
    QList<LineBoxes> lines_;
    QLabel* message_;
    QPushButton* save_;
};
