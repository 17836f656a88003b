/*
 * Turns typed invoice lines into an Invoice, sends it to the InvoiceBloc, and reacts to the bloc's
 * state changes. Each "Add line" press appends a card of three labeled boxes and records their
 * pointers in lines_, in screen order. saveInvoice skips blank lines, parses the rest with
 * parseInvoiceLine, and stops at the first refusal, showing it under the lines and as a snack. The
 * bloc subscription disables Save while saving. It announces a stored invoice and calls
 * close_(true), or shows the failure when a save ends with one.
 */
#include "screens/invoice_form_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app_style.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/labeled_textbox.h"
#include "datamodel/text_runs.h"
#include "screens/invoice_texts.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

// Whitespace-only boxes count as empty, so a line with "  " in all three boxes is still blank.
bool isBlankInvoiceLine(const InvoiceLineInput& input) {
    return input.description.trimmed().isEmpty() && input.quantity.trimmed().isEmpty() &&
           input.unitPrice.trimmed().isEmpty();
}

// Starts from a default InvoiceLine, so an empty quantity or price box keeps the line's initial
// value; the description is copied untrimmed.
InvoiceLineParse parseInvoiceLine(const InvoiceLineInput& input, int lineNumber) {
    InvoiceLine line;
    line.description = input.description;
    // Digits typed on a Persian keyboard read as every other number box reads them.
    const QString quantity = withAsciiDigits(input.quantity.trimmed());
    if (!quantity.isEmpty()) {
        bool ok = false;
        // toInt rejects fractions and values that overflow an int, so "2.5" and "99999999999" both
        // fail. "-3" parses but is refused by the sign check.
        const int value = quantity.toInt(&ok);
        if (!ok || value < 0)
            return {std::nullopt,
                    t(InvoiceTexts::badQuantity)
                        .arg(QString::number(lineNumber), leftToRightRun(input.quantity.trimmed()))};
        line.quantity = value;
    }
    const QString price = withAsciiDigits(input.unitPrice.trimmed());
    if (!price.isEmpty()) {
        bool ok = false;
        const double value = price.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0)
            return {std::nullopt,
                    t(InvoiceTexts::badUnitPrice)
                        .arg(QString::number(lineNumber), leftToRightRun(input.unitPrice.trimmed()))};
        line.unitPrice = value;
    }
    // An empty refusal marks success.
    return {line, QString()};
}

InvoiceFormScreen::InvoiceFormScreen(std::shared_ptr<InvoiceBloc> bloc, std::function<void(bool)> close,
                                     QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), close_(std::move(close)), date_(QDateTime::currentDateTime()) {
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    customer_ = new QLabel(t(InvoiceTexts::noCustomer), body);
    customer_->setFont(appFont(AppSizes::title, QFont::Medium));
    layout->addWidget(customer_);
    memo_ = new LabeledTextBox(t(InvoiceTexts::memo), LabeledTextBox::Options{.maxLines = 1}, body);
    layout->addWidget(memo_);
    addLine_ = new QPushButton(t(InvoiceTexts::addLine), body);
    layout->addWidget(addLine_, 0, Qt::AlignLeading);
    linesLayout_ = new QVBoxLayout;
    layout->addLayout(linesLayout_);
    message_ = new QLabel(body);
    message_->setWordWrap(true);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, AppColors::error);
    message_->setPalette(palette);
    message_->hide();
    layout->addWidget(message_);
    save_ = new QPushButton(t(InvoiceTexts::save), body);
    layout->addWidget(save_, 0, Qt::AlignLeading);
    layout->addStretch(1);

    connect(addLine_, &QPushButton::clicked, this, [this] { addLine(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveInvoice(); });

    bloc_->subscribe(this, [this](const InvoiceState& previous, const InvoiceState& next) {
        // While a save is in flight the button is disabled, so it emits no further clicks.
        save_->setEnabled(!next.isSaving);
        if (next.saved && !previous.saved) {
            // The notice lives in the window, so it stays once the form is gone.
            AppSnack::success(this, t(InvoiceTexts::saved));
            if (close_) close_(true);
            // Returning here skips the failure check for this change of state.
            return;
        }
        // A failure is shown only when saving ends, so a failure text that stays in the state is
        // not shown again on unrelated changes.
        if (!next.isSaving && previous.isSaving && !next.failure.isEmpty())
            showMessage(t(InvoiceTexts::saveFailed) + next.failure);
    });
}

QString InvoiceFormScreen::titleText() {
    return t(InvoiceTexts::invoiceTitle);
}

QString InvoiceFormScreen::titleElementText() {
    return t(InvoiceTexts::invoiceTitleElement);
}

QString InvoiceFormScreen::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

// Empty text hides the label and raises no snack; saveInvoice relies on this to clear an earlier
// refusal.
void InvoiceFormScreen::showMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) AppSnack::error(this, text);
}

void InvoiceFormScreen::addLine() {
    // The card is placed in linesLayout_, and lines_ keeps its boxes at the same index, which
    // saveInvoice turns into the line number counted from 1.
    auto* card = new QFrame(this);
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    LineBoxes boxes{};
    const LabeledTextBox::Options oneLine{.maxLines = 1};
    boxes.description = new LabeledTextBox(t(InvoiceTexts::description), oneLine, card);
    column->addWidget(boxes.description);
    auto* row = new QHBoxLayout;
    boxes.quantity = new LabeledTextBox(t(InvoiceTexts::quantity), oneLine, card);
    // These hints only steer on-screen keyboards; parseInvoiceLine still checks whatever text
    // arrives.
    boxes.quantity->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    boxes.unitPrice = new LabeledTextBox(t(InvoiceTexts::unitPrice), oneLine, card);
    boxes.unitPrice->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(boxes.quantity, 1);
    row->addWidget(boxes.unitPrice, 1);
    column->addLayout(row);
    linesLayout_->addWidget(card);
    lines_.append(boxes);
}

void InvoiceFormScreen::saveInvoice() {
    Invoice invoice;
    invoice.date = date_;
    invoice.memo = memo_->text();
    for (int i = 0; i < lines_.size(); ++i) {
        const LineBoxes& boxes = lines_.at(i);
        const InvoiceLineInput input{boxes.description->text(), boxes.quantity->text(),
                                     boxes.unitPrice->text()};
        // A line left blank is no sale: it is not sent.
        if (isBlankInvoiceLine(input)) continue;
        const InvoiceLineParse parsed = parseInvoiceLine(input, i + 1);
        if (!parsed.line) {
            showMessage(parsed.refusal);
            return;
        }
        invoice.lines.append(*parsed.line);
    }
    // Reached when there are no cards, or when every card is blank.
    if (invoice.lines.isEmpty()) {
        showMessage(t(InvoiceTexts::emptyInvoice));
        return;
    }
    // Clears any earlier refusal before the request goes out.
    showMessage(QString());
    bloc_->add(CreateInvoice{std::move(invoice)});
}
