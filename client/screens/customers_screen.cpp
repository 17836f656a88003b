/*
 * Builds the customers list and the new-customer form, both right to left, and joins them through
 * the form's finished signal. The list starts from two sample entries kept only in memory. "New"
 * creates a form that deletes itself on close, then either hands it to the openForm callback or
 * shows it as a window of its own. The form's Save checks both boxes, stores the entry in result_
 * and closes. closeEvent then emits finished once, with that entry or with none, and the list
 * appends any entry it gets and rebuilds every row.
 */
#include "screens/customers_screen.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_style.h"
#include "components/widgets/app_snack.h"
#include "datamodel/text_runs.h"
#include "screens/invoice_texts.h"

using namespace Qt::StringLiterals;

namespace {

// Wraps one of the null-terminated InvoiceTexts UTF-16 literals in a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Makes a hidden label, drawn in the error colour and parented to the form; trySave fills it and
// shows it.
QLabel* errorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppColors::error);
    label->setPalette(palette);
    label->hide();
    return label;
}

}  // namespace

CustomerFormScreen::CustomerFormScreen(QWidget* parent) : QWidget(parent) {
    setWindowTitle(t(InvoiceTexts::customerFormTitle));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(t(InvoiceTexts::customerFormTitle), this);
    title->setFont(appFont(AppSizes::title, QFont::Medium));
    layout->addWidget(title);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    email_ = new QLineEdit(this);
    email_->setLayoutDirection(Qt::LeftToRight);  // an address reads left to right
    nameError_ = errorLabel(this);
    emailError_ = errorLabel(this);
    form->addRow(t(InvoiceTexts::name), name_);
    // A row with an empty label puts each error straight under its box.
    form->addRow(QString(), nameError_);
    form->addRow(t(InvoiceTexts::email), email_);
    form->addRow(QString(), emailError_);
    layout->addLayout(form);
    save_ = new QPushButton(t(InvoiceTexts::save), this);
    layout->addWidget(save_, 0, Qt::AlignLeading);
    layout->addStretch(1);
    connect(save_, &QPushButton::clicked, this, [this] { trySave(); });
}

// Reports the error only while the label is shown, so old text left on a hidden label reads as no
// error.
QString CustomerFormScreen::nameError() const {
    return nameError_->isHidden() ? QString() : nameError_->text();
}

QString CustomerFormScreen::emailError() const {
    return emailError_->isHidden() ? QString() : emailError_->text();
}

void CustomerFormScreen::trySave() {
    // The checks are minimal: any non-empty name passes, and any address holding an '@' passes.
    // For example "a@" is accepted and "info.example" is refused. Both labels are set on every
    // press, so a box the user has corrected loses its old error.
    const bool nameOk = !name_->text().isEmpty();
    const bool emailOk = email_->text().contains(u'@');
    nameError_->setText(nameOk ? QString() : t(InvoiceTexts::enterName));
    nameError_->setVisible(!nameOk);
    emailError_->setText(emailOk ? QString() : t(InvoiceTexts::enterEmail));
    emailError_->setVisible(!emailOk);
    if (!nameOk || !emailOk) return;
    // The id is the current time in epoch milliseconds, not a counter; the sample entries use 1
    // and 2.
    result_ = CustomerEntry{QDateTime::currentMSecsSinceEpoch(), name_->text(), email_->text()};
    // The result is not emitted here: closing triggers closeEvent, which passes result_ on.
    close();
}

void CustomerFormScreen::finish(std::optional<CustomerEntry> entry) {
    // finished_ keeps the signal to at most one emission, even if the window gets more than one
    // close event.
    if (finished_) return;
    finished_ = true;
    emit finished(std::move(entry));
}

void CustomerFormScreen::closeEvent(QCloseEvent* event) {
    // A close without a valid Save passes an empty result_, so the list adds nothing.
    finish(result_);
    QWidget::closeEvent(event);
}

CustomersScreen::CustomersScreen(OpenForm openForm, QWidget* parent)
    : QWidget(parent), openForm_(std::move(openForm)) {
    // The seed entries; new entries are appended after them and are lost when the screen goes.
    customers_ = {{1, t(InvoiceTexts::sampleCustomer1), u"info@acme.example"_s},
                  {2, t(InvoiceTexts::sampleCustomer2), u"contact@globex.example"_s}};
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(t(InvoiceTexts::customersTitle), this);
    title->setFont(appFont(AppSizes::title, QFont::Medium));
    header->addWidget(title, 1);
    new_ = new QPushButton(t(InvoiceTexts::newCustomer), this);
    header->addWidget(new_);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    list_ = new QListWidget(this);
    list_->setIconSize(QSize(24, 24));
    layout->addWidget(list_, 1);
    redrawList();

    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { tapRow(list_->row(item)); });
    connect(new_, &QPushButton::clicked, this, [this] {
        auto* form = new CustomerFormScreen;
        form->setAttribute(Qt::WA_DeleteOnClose);
        // form_ is a QPointer, so it reads null once the self-deleting form is destroyed.
        form_ = form;
        // The handler checks self before touching the list. With this as the connect context, Qt
        // also drops the connection when the list is destroyed.
        QPointer<CustomersScreen> self(this);
        connect(form, &CustomerFormScreen::finished, this, [self](std::optional<CustomerEntry> entry) {
            if (!self || !entry) return;
            self->customers_.append(*entry);
            self->redrawList();
        });
        // With a callback, the caller decides where the form lives; without one, the form becomes
        // a top-level window of 420×260.
        if (openForm_) {
            openForm_(form);
        } else {
            form->resize(420, 260);
            form->show();
        }
    });
}

CustomerFormScreen* CustomersScreen::openForm() const {
    return form_;
}

void CustomersScreen::tapRow(int row) {
    // Out-of-range rows, including the -1 that row() gives for an item not in the list, are
    // ignored.
    if (row < 0 || row >= customers_.size()) return;
    AppSnack::info(this, t(InvoiceTexts::tapped) + customers_.at(row).name);
}

void CustomersScreen::redrawList() {
    // Rebuilds every row from customers_. Each row shows the name over the address, and the
    // address is wrapped in a left-to-right run so it is not reordered inside the right-to-left
    // list.
    list_->clear();
    for (const CustomerEntry& customer : customers_) {
        auto* item = new QListWidgetItem(QIcon(u":/icons/person.svg"_s),
                                         customer.name + u'\n' + leftToRightRun(customer.email));
        list_->addItem(item);
    }
}
