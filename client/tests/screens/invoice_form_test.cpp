// The sales invoice form and the customers screens: what a line's boxes are
// read as (and what is refused), a stored invoice closing the form, a
// refused one keeping it open with its lines, and the customers list with
// its form.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "components/widgets/app_snack.h"
#include "components/widgets/labeled_textbox.h"
#include "screens/customers_screen.h"
#include "screens/invoice_form_screen.h"
#include "screens/invoice_texts.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a null-terminated UTF-16 text, as the InvoiceTexts constants are passed, into a QString so
// it can be compared with what widgets and parse results hold.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Records what the form's closing callback received: how many times it ran and the result of its
// last call, so a refused save can be checked by calls staying 0.
struct Closing {
    int calls = 0;
    bool result = false;
};

// Builds a form over a fresh InvoiceBloc on the app's invoice repository. Its callback writes into
// closing by reference, so closing must outlive the form; each test declares closing first, so the
// form is destroyed before it.
std::unique_ptr<InvoiceFormScreen> openInvoice(ShellFixture& shell, Closing& closing) {
    auto form = std::make_unique<InvoiceFormScreen>(
        std::make_shared<InvoiceBloc>(shell.app().invoiceRepository()), [&closing](bool result) {
            ++closing.calls;
            closing.result = result;
        });
    // Shown at a fixed size so its boxes and buttons are visible widgets that clicks reach.
    form->resize(800, 700);
    form->show();
    return form;
}

// Fills one line's three boxes through setText, without key events; line is the zero-based index
// of a line already added with the add-line button.
void fillLine(InvoiceFormScreen& form, int line, const QString& description, const QString& quantity,
              const QString& price) {
    form.descriptionBox(line)->setText(description);
    form.quantityBox(line)->setText(quantity);
    form.unitPriceBox(line)->setText(price);
}

}  // namespace

class InvoiceFormTest : public QObject {
    Q_OBJECT

private slots:
    void lineBoxesAreReadOrRefused_data();
    void lineBoxesAreReadOrRefused();
    void aStoredInvoiceClosesTheForm();
    void aRefusedInvoiceKeepsTheFormAndItsLines_data();
    void aRefusedInvoiceKeepsTheFormAndItsLines();
    void anEmptyInvoiceIsRefusedOnTheForm();
    void customerFormChecksItsBoxes_data();
    void customerFormChecksItsBoxes();
    void aNewCustomerJoinsTheList();
};

void InvoiceFormTest::lineBoxesAreReadOrRefused_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("readQuantity");
    QTest::addColumn<double>("readPrice");
    // Read values are compared only for accepted rows, so refused rows carry zeros that are never
    // checked. Blank boxes are read as quantity 1 and price 0.0, the values a new line starts
    // with.
    QTest::newRow("untouched boxes keep the initial values") << u""_s << u""_s << true << 1 << 0.0;
    // Surrounding blanks are dropped before reading, so " 3 " is read as 3.
    QTest::newRow("whole quantity and decimal price") << u" 3 "_s << u"1500.5"_s << true << 3 << 1500.5;
    QTest::newRow("zero quantity") << u"0"_s << u"10"_s << true << 0 << 10.0;
    QTest::newRow("a fraction of a quantity") << u"2.5"_s << u"10"_s << false << 0 << 0.0;
    QTest::newRow("letters in the price") << u"1"_s << u"abc"_s << false << 0 << 0.0;
    QTest::newRow("a negative quantity") << u"-1"_s << u"10"_s << false << 0 << 0.0;
    QTest::newRow("a negative price") << u"1"_s << u"-10"_s << false << 0 << 0.0;
    QTest::newRow("a price that is not finite") << u"1"_s << u"inf"_s << false << 0 << 0.0;
    // Persian and Arabic-Indic digits are mapped to ASCII before reading, and the Persian decimal
    // separator acts as the point, so "۱۵۰۰٫۵" is read as 1500.5.
    QTest::newRow("Persian digits read as ASCII ones") << u"۱۲"_s << u"۱۵۰۰٫۵"_s << true << 12 << 1500.5;
    QTest::newRow("Arabic-Indic digits too") << u"٥"_s << u"٢٠"_s << true << 5 << 20.0;
    QTest::newRow("a Persian fraction of a quantity") << u"۲٫۵"_s << u"10"_s << false << 0 << 0.0;
}

void InvoiceFormTest::lineBoxesAreReadOrRefused() {
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(bool, accepted);
    QFETCH(int, readQuantity);
    QFETCH(double, readPrice);
    // The second argument is the line's number as the user sees it; it appears in the refusal
    // text, which the refused branch checks for "2".
    const InvoiceLineParse parsed = parseInvoiceLine({u"desc"_s, quantity, price}, 2);
    QCOMPARE(parsed.line.has_value(), accepted);
    if (accepted) {
        QCOMPARE(parsed.line->description, u"desc"_s);
        QCOMPARE(parsed.line->quantity, readQuantity);
        QCOMPARE(parsed.line->unitPrice, readPrice);
        // A line parsed from the boxes has no account chosen.
        QVERIFY(!parsed.line->accountId);
        QVERIFY(parsed.refusal.isEmpty());
    } else {
        // The line by its number, and what was typed as typed.
        QVERIFY(parsed.refusal.startsWith(t(InvoiceTexts::badQuantity).left(5) + u"2"_s));
        // The refusal quotes the offending box: the trimmed quantity for quantity rows, or the
        // price exactly as given for price rows, such as "2.5" or "abc".
        QVERIFY(parsed.refusal.contains(quantity.trimmed()) || parsed.refusal.contains(price));
    }
}

void InvoiceFormTest::aStoredInvoiceClosesTheForm() {
    ShellFixture shell;
    shell.setReply(u"POST /api/invoices"_s,
                   {201, R"({"succeded":true,"message":"","obj":{"invoiceNumber":1}})"});
    QVERIFY(shell.start());
    Closing closing;
    auto form = openInvoice(shell, closing);
    // A fresh form has no customer and says so.
    QCOMPARE(form->customerLabel()->text(), t(InvoiceTexts::noCustomer));
    form->memoBox()->setText(u"memo"_s);
    form->addLineButton()->click();
    form->addLineButton()->click();
    form->addLineButton()->click();
    // The form starts with no lines; each click adds one.
    QCOMPARE(form->lineCount(), 3);
    // The Persian two is sent as the integer 2.
    fillLine(*form, 0, u"pens"_s, u"۲"_s, u"1500"_s);
    // Empty quantity and price go out as 1 and 0.0, as checked on the second sent line below.
    fillLine(*form, 1, u"fitting"_s, u""_s, u""_s);
    fillLine(*form, 2, u" "_s, u""_s, u""_s);  // left blank: not sent
    form->saveButton()->click();
    form->saveButton()->click();  // a double click sends one invoice (counted below)
    // Waits up to ten seconds for the callback, which runs only once for the two save clicks.
    QTRY_COMPARE_WITH_TIMEOUT(closing.calls, 1, 10000);
    QVERIFY(closing.result);
    // Stored, and said so.
    QCOMPARE(SnackHost::of(form.get())->currentText(), t(InvoiceTexts::saved));
    const auto requests = shell.requests();
    // Only one request: the second click sent no second invoice.
    QCOMPARE(requests.size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(requests.first().second).object();
    QCOMPARE(sent.value(u"memo"_s).toString(), u"memo"_s);
    const QJsonArray lines = sent.value(u"lines"_s).toArray();
    // Two lines: the third, whose description is only a blank and whose other boxes are empty, was
    // dropped.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toObject().value(u"quantity"_s).toInt(), 2);
    QCOMPARE(lines.at(0).toObject().value(u"unitPrice"_s).toDouble(), 1500.0);
    QCOMPARE(lines.at(1).toObject().value(u"quantity"_s).toInt(), 1);
    QCOMPARE(lines.at(1).toObject().value(u"unitPrice"_s).toDouble(), 0.0);
    // The date goes out as an ISO string with milliseconds equal to the form's invoice date in
    // UTC.
    QCOMPARE(QDateTime::fromString(sent.value(u"date"_s).toString(), Qt::ISODateWithMs),
             form->invoiceDate().toUTC());
}

void InvoiceFormTest::aRefusedInvoiceKeepsTheFormAndItsLines_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("status");  // 0: nothing may be sent
    // A message of "*" asks only that the form's message quote the typed quantity; any other value
    // must match the message exactly.
    QTest::addColumn<QString>("message");
    QTest::newRow("refused by the server")
        << u"2"_s << 422 << t(InvoiceTexts::saveFailed) + u"مقدار نامعتبر"_s;
    QTest::newRow("a fraction of a quantity is refused on the form") << u"2.5"_s << 0 << u"*"_s;
}

void InvoiceFormTest::aRefusedInvoiceKeepsTheFormAndItsLines() {
    QFETCH(QString, quantity);
    QFETCH(int, status);
    QFETCH(QString, message);
    ShellFixture shell;
    shell.setReply(u"POST /api/invoices"_s,
                   {status ? status : 500, R"({"succeded":false,"message":"مقدار نامعتبر","obj":null})"});
    QVERIFY(shell.start());
    Closing closing;
    auto form = openInvoice(shell, closing);
    form->addLineButton()->click();
    form->addLineButton()->click();
    fillLine(*form, 0, u"a"_s, u"1"_s, u"10"_s);
    fillLine(*form, 1, u"b"_s, quantity, u"20"_s);
    form->saveButton()->click();
    // Both paths end with a message on the form; waiting for it covers the server round trip.
    QTRY_VERIFY_WITH_TIMEOUT(!form->message().isEmpty(), 10000);
    if (message == u"*")
        QVERIFY(form->message().contains(u"2.5"_s));
    else
        QCOMPARE(form->message(), message);
    // A short pause so that a request sent after the message would still be counted.
    QTest::qWait(100);
    QCOMPARE(shell.count(u"POST /api/invoices"_s), status ? 1 : 0);
    QCOMPARE(closing.calls, 0);
    // The refused form keeps both lines and the second line's text exactly as typed, and its save
    // button is usable again.
    QCOMPARE(form->lineCount(), 2);
    QCOMPARE(form->descriptionBox(1)->text(), u"b"_s);
    QCOMPARE(form->quantityBox(1)->text(), quantity);
    QVERIFY(form->saveButton()->isEnabled());
}

void InvoiceFormTest::anEmptyInvoiceIsRefusedOnTheForm() {
    ShellFixture shell;
    shell.setReply(u"POST /api/invoices"_s,
                   {201, R"({"succeded":true,"message":"","obj":{"invoiceNumber":1}})"});
    QVERIFY(shell.start());
    Closing closing;
    auto form = openInvoice(shell, closing);
    // The form is laid out right to left.
    QCOMPARE(form->layoutDirection(), Qt::RightToLeft);
    // No line at all, then one line left empty: refused without a request.
    form->saveButton()->click();
    QCOMPARE(form->message(), t(InvoiceTexts::emptyInvoice));
    form->addLineButton()->click();
    // A line whose only content is blanks in the quantity box counts as empty.
    fillLine(*form, 0, u""_s, u"  "_s, u""_s);
    form->saveButton()->click();
    QCOMPARE(form->message(), t(InvoiceTexts::emptyInvoice));
    QTest::qWait(100);
    // Neither refusal reached the server, and the form stayed open.
    QCOMPARE(shell.count(u"POST /api/invoices"_s), 0);
    QCOMPARE(closing.calls, 0);
    // Only when KEZ_SCREENSHOT_DIR names a folder: fills a Persian sample line and memo and saves
    // a picture of the form there.
    if (const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR"); !folder.isEmpty()) {
        fillLine(*form, 0, u"خودکار آبی"_s, u"۱۲"_s, u"15000"_s);
        form->memoBox()->setText(u"فروش نقدی"_s);
        QTest::qWait(300);
        QVERIFY(form->grab().save(QDir(folder).filePath(u"invoice-form-persian.png"_s)));
    }
}

void InvoiceFormTest::customerFormChecksItsBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("nameError");
    // An empty error column means the box shows no error.
    QTest::addColumn<QString>("emailError");
    QTest::newRow("both valid") << u"Ali"_s << u"a@b"_s << u""_s << u""_s;
    // The email check asks only for an at sign, so "@" alone passes while "ab" does not.
    QTest::newRow("an at sign alone passes") << u"Ali"_s << u"@"_s << u""_s << u""_s;
    QTest::newRow("no name") << u""_s << u"a@b"_s << t(InvoiceTexts::enterName) << u""_s;
    QTest::newRow("no at sign") << u"Ali"_s << u"ab"_s << u""_s << t(InvoiceTexts::enterEmail);
    QTest::newRow("neither") << u""_s << u""_s << t(InvoiceTexts::enterName) << t(InvoiceTexts::enterEmail);
}

void InvoiceFormTest::customerFormChecksItsBoxes() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, nameError);
    QFETCH(QString, emailError);
    CustomerFormScreen form;
    form.show();
    // The outer optional tells whether finished was emitted at all; the inner one holds what it
    // carried.
    std::optional<std::optional<CustomerEntry>> handedBack;
    connect(&form, &CustomerFormScreen::finished, this,
            [&](std::optional<CustomerEntry> e) { handedBack = e; });
    form.nameEdit()->setText(name);
    form.emailEdit()->setText(email);
    // The new customer's id is taken from the clock in milliseconds, so it can be no smaller than
    // this reading taken before saving.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    form.saveButton()->click();
    QCOMPARE(form.nameError(), nameError);
    QCOMPARE(form.emailError(), emailError);
    const bool valid = nameError.isEmpty() && emailError.isEmpty();
    // finished is emitted only for a valid form; an invalid one stays open with its errors shown.
    QCOMPARE(handedBack.has_value(), valid);
    if (valid) {
        QVERIFY(handedBack->has_value());
        QCOMPARE((*handedBack)->name, name);
        QCOMPARE((*handedBack)->email, email);
        QVERIFY((*handedBack)->id >= before);
        // A valid save hides the form.
        QVERIFY(!form.isVisible());
    }
}

void InvoiceFormTest::aNewCustomerJoinsTheList() {
    CustomersScreen screen;
    screen.show();
    // The screen starts with two sample customers in this order.
    QCOMPARE(screen.customers().size(), 2);
    QCOMPARE(screen.customers().at(0).name, t(InvoiceTexts::sampleCustomer1));
    QCOMPARE(screen.customers().at(1).name, t(InvoiceTexts::sampleCustomer2));
    // Tapping a row shows a snack with the tapped text followed by that customer's name.
    screen.tapRow(0);
    QCOMPARE(SnackHost::of(&screen)->currentText(),
             t(InvoiceTexts::tapped) + t(InvoiceTexts::sampleCustomer1));

    // Closed without saving: nothing changes.
    screen.newButton()->click();
    QTRY_VERIFY(screen.openForm());
    screen.openForm()->close();
    // Gives the close a moment to be handled before counting.
    QTest::qWait(50);
    QCOMPARE(screen.customers().size(), 2);

    screen.newButton()->click();
    // Waits until the new form exists and is shown before typing into it.
    QTRY_VERIFY(screen.openForm() && screen.openForm()->isVisible());
    screen.openForm()->nameEdit()->setText(u"Initech"_s);
    screen.openForm()->emailEdit()->setText(u"it@initech.example"_s);
    screen.openForm()->saveButton()->click();
    // Saving appends the customer: it is last in the data, the list widget has three rows, and the
    // new row's text includes the email.
    QTRY_COMPARE(screen.customers().size(), 3);
    QCOMPARE(screen.customers().last().name, u"Initech"_s);
    QCOMPARE(screen.list()->count(), 3);
    QVERIFY(screen.list()->item(2)->text().contains(u"it@initech.example"_s));
}

// Creates the application and runs every private slot in order, each data-driven one once per row
// of its _data slot.
QTEST_MAIN(InvoiceFormTest)
#include "invoice_form_test.moc"
