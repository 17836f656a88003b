// The voucher line table on the offscreen platform over an in-memory voucher
// served through a scripted HTTPS server: the Enter walk that stores each
// line (across the row, or down the column), every way of leaving an edited
// row storing it first (and staying, typed values kept, when refused),
// Escape putting back what is stored, page keys keeping a row in edit, a
// read-only voucher, and a slow page reply drawn over a later one never.
#include <httplib.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <mutex>

#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "components/widgets/number_textfield.h"
#include "datamodel/accounting_code.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"
#include "typing.h"

using namespace Qt::StringLiterals;

namespace {

// Wraps a UTF-16 literal in a QString, so texts held as char16_t arrays, such as the VoucherTexts
// entries, can be compared with what widgets show.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// One line as the fake keeps it; id is the voucherLineID the client sends back on edits and
// deletes, while the line number is never stored but comes from the line's position in the vector.
struct StoredLine {
    int id = 0;
    int accountID = 0;
    QString description;
    qint64 debit = 0;
    qint64 credit = 0;
};

// The account record nested in each served line and returned by the suggestions callback; its code
// is 100 + id, so account 1 has code "101" and account 2 "102", which is what the typed codes
// pick.
QJsonObject accountJson(int id) {
    return QJsonObject{{u"accountID"_s, id},
                       {u"accountCode"_s, QString::number(100 + id)},
                       {u"accountName"_s, u"حساب %1"_s.arg(id)},
                       {u"accountTypeCode"_s, 1},
                       {u"tenantID"_s, 1}};
}

// Voucher 7 of book 4, kept in memory and served the way kez_server serves
// it: lines numbered 1..n, pages by number, -1 the last page.
class FakeVoucher {
public:
    // Vector order is line order: line number n sits at index n - 1, so inserts and deletes
    // renumber the lines after them.
    std::vector<StoredLine> lines;
    QString refuseWith;              // a store is refused with this word while set
    std::map<int, int> pageDelayMs;  // page -> delay of its load reply
    // Counts every call to any of the three routes, page loads included, so sent() staying 0 shows
    // nothing at all reached the server.
    int requests = 0;

    // Registers the insert, delete and refresh routes; each successful reply wraps the whole
    // voucher cut to the requested page, which the client redraws from.
    void serve(httplib::SSLServer& server) {
        server.Post("/api/accvoucher/insertline", [this](const auto& request, auto& response) {
            std::lock_guard lock(mutex_);
            ++requests;
            const auto line = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            // While a refusal word is set nothing is stored: the reply has success false, the word
            // as message and a null obj, and the tests read that word back from the table's
            // notice.
            if (!refuseWith.isEmpty()) {
                response.set_content(envelope(false, refuseWith, QJsonValue()), "application/json");
                return;
            }
            // Amounts arrive as JSON numbers and are read as double, then truncated to qint64.
            StoredLine stored{line[u"voucherLineID"_s].toInt(), line[u"accountID"_s].toInt(),
                              line[u"lineDescription"_s].toString(), qint64(line[u"debit"_s].toDouble()),
                              qint64(line[u"credit"_s].toDouble())};
            // Id 0 marks a new line: it gets the next id and goes where its lineNumber asks, e.g.
            // lineNumber 2 among 3 lines lands at index 1; a number outside 1..size, such as size
            // + 1 or 0, appends it.
            if (stored.id == 0) {
                stored.id = ++lastID_;
                const int number = line[u"lineNumber"_s].toInt();
                const int at = number >= 1 && number <= int(lines.size()) ? number - 1 : int(lines.size());
                lines.insert(lines.begin() + at, stored);
            } else {
                // Otherwise every stored line with that id is replaced in place; an unknown id
                // changes nothing and still gets a success reply.
                for (auto& l : lines)
                    if (l.id == stored.id) l = stored;
            }
            // The page size and number come from the request's query parameters, each counting as
            // 1 when missing.
            response.set_content(
                envelope(true, {},
                         voucher(param(request, "detailPageSize"), param(request, "detailPageNumber"))),
                "application/json");
        });
        server.Post("/api/accvoucher/deleteline", [this](const auto& request, auto& response) {
            std::lock_guard lock(mutex_);
            ++requests;
            const int id = QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                               .object()[u"voucherLineID"_s]
                               .toInt();
            // Removes by id; the remaining lines keep their ids while their numbers close up.
            std::erase_if(lines, [id](const StoredLine& l) { return l.id == id; });
            response.set_content(
                envelope(true, {},
                         voucher(param(request, "detailPageSize"), param(request, "detailPageNumber"))),
                "application/json");
        });
        // The first capture is the page size and the second the page, which may be -1 for the last
        // page.
        server.Get(R"(/api/accvoucher/refresh/7/4/(\d+)/(-?\d+))",
                   [this](const auto& request, auto& response) {
                       const int size = std::stoi(request.matches[1]);
                       const int page = std::stoi(request.matches[2]);
                       // The delay is read under the lock but slept outside it, so the mutex is
                       // not held while a slow page waits and the other routes' handlers are not
                       // blocked on it.
                       int delay = 0;
                       {
                           std::lock_guard lock(mutex_);
                           ++requests;
                           if (pageDelayMs.count(page)) delay = pageDelayMs[page];
                       }
                       if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                       // Retakes the lock and builds the reply from the lines as they stand after
                       // the delay.
                       std::lock_guard lock(mutex_);
                       response.set_content(envelope(true, {}, voucher(size, page)), "application/json");
                   });
    }

    // Appends count lines with fresh ids: odd i gives account 2 with debit 100 * i, even i gives
    // account 1 with credit 100 * i, e.g. fill(2) stores a debit of 100 and a credit of 200.
    void fill(int count) {
        std::lock_guard lock(mutex_);
        for (int i = 1; i <= count; ++i)
            lines.push_back(
                {++lastID_, 1 + i % 2, u"ردیف %1"_s.arg(i), i % 2 ? 100 * i : 0, i % 2 ? 0 : 100 * i});
    }
    // Takes a 1-based line number; at() throws for a number outside 1..count().
    StoredLine line(int number) {
        std::lock_guard lock(mutex_);
        return lines.at(size_t(number - 1));
    }
    int count() {
        std::lock_guard lock(mutex_);
        return int(lines.size());
    }
    int sent() {
        std::lock_guard lock(mutex_);
        return requests;
    }
    // An empty word lets stores through again.
    void refuse(const QString& word) {
        std::lock_guard lock(mutex_);
        refuseWith = word;
    }
    // The voucher with page `page` of `size` lines, as the reply's obj.
    QJsonObject voucher(int size, int page) const {
        const int n = int(lines.size());
        // At least one page, so an empty voucher still has page 1; e.g. 9 lines of size 3 give 3
        // pages.
        const int pages = std::max(1, (n + size - 1) / size);
        // -1 or any page past the end means the last one; e.g. 9 lines of size 3 asked for page 5
        // serve page 3.
        if (page == -1 || page > pages) page = pages;
        if (page < 1) page = 1;
        QJsonArray pageLines;
        qint64 debit = 0;
        qint64 credit = 0;
        for (int i = 0; i < n; ++i) {
            const StoredLine& l = lines[size_t(i)];
            debit += l.debit;
            credit += l.credit;
            // Only indexes in [(page - 1) * size, page * size) go on the page; page 2 of size 3
            // holds indexes 3..5, numbered 4..6.
            if (i < (page - 1) * size || i >= page * size) continue;
            pageLines.append(QJsonObject{{u"voucherLineID"_s, l.id},
                                         {u"voucherID"_s, 7},
                                         {u"lineNumber"_s, i + 1},
                                         {u"accountID"_s, l.accountID},
                                         {u"lineDescription"_s, l.description},
                                         {u"debit"_s, l.debit},
                                         {u"credit"_s, l.credit},
                                         {u"accountingCode"_s, accountJson(l.accountID)}});
        }
        // The count is the whole voucher's line count, which the table uses for its page count and
        // row label.
        return QJsonObject{{u"voucherID"_s, 7},
                           {u"voucherNumber"_s, 3},
                           {u"tenantID"_s, 1},
                           {u"fiscalYearID"_s, 4},
                           {u"accountingVoucherLines"_s, pageLines},
                           {u"accountingVoucherLinesCount"_s, n},
                           {u"sumDebit"_s, debit},
                           {u"sumCredit"_s, credit}};
    }

private:
    // A query parameter that is absent counts as 1.
    static int param(const httplib::Request& request, const char* key) {
        return request.has_param(key) ? std::stoi(request.get_param_value(key)) : 1;
    }
    // The reply shape every route uses: a success flag, a message and the voucher as obj.
    static std::string envelope(bool ok, const QString& message, const QJsonValue& obj) {
        return QJsonDocument(QJsonObject{{u"succeded"_s, ok}, {u"message"_s, message}, {u"obj"_s, obj}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
    // Guards lines, refuseWith, requests and lastID_ between the route handlers, which httplib
    // runs off the test thread, and the test's accessors.
    std::mutex mutex_;
    // Shared by fill and the insert route, so ids stay unique across both.
    int lastID_ = 0;
};

// One live table over the fake voucher on its own HTTPS server; start must succeed before any
// other member is used.
struct Fixture {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    FakeVoucher voucher;
    std::shared_ptr<VoucherLinesBloc> bloc;
    std::unique_ptr<AccountingRowEditTable> table;

    // The table showing page 1 of the voucher with `pageSize`.
    bool start(int lines, int pageSize, bool readOnly = false) {
        // A fresh in-memory secure store for each test, so nothing a test stores carries into the
        // next.
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        // Setup failures return false instead of failing here, so the QVERIFY at the call site
        // reports them and stops the test.
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        // Lines are filled before the routes are served and the server starts, so the first
        // request already sees them.
        voucher.fill(lines);
        voucher.serve(server->routes());
        if (!server->start()) return false;
        // Points the client at this server and trusts its CA; the client is reset and built again
        // so the shared instance reads these settings.
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        bloc = std::make_shared<VoucherLinesBloc>(
            std::make_shared<AccountingVoucherRepository>(ApiClient::sharedPointer()));
        AccountingRowEditTable::Services services;
        services.bloc = bloc;
        // Codes "101" and "102" name accounts 1 and 2.
        services.suggestions = [](QString text) -> QCoro::Task<KEZOverlayTypeAhead::Accounts> {
            KEZOverlayTypeAhead::Accounts found;
            // Text "101" gives id 1 and "102" id 2; any other text, a non-number included, finds
            // no account.
            const int id = text.toInt() - 100;
            if (id == 1 || id == 2)
                found.append(std::make_shared<AccountingCode>(AccountingCode::fromJson(accountJson(id))));
            co_return found;
        };
        table = std::make_unique<AccountingRowEditTable>(services);
        table->resize(1300, 700);
        table->show();
        // Key clicks and focus checks need the window both exposed and active; a timeout on either
        // fails the start.
        if (!QTest::qWaitForWindowExposed(table.get())) return false;
        table->activateWindow();
        if (!QTest::qWaitForWindowActive(table.get())) return false;
        // The first page is built from the fake directly and handed to the bloc, so starting sends
        // no request; the read-only test counts on that for sent() == 0.
        const auto first = voucher.voucher(pageSize, 1);
        auto record = AccountingVoucher::fromJson(first);
        // In order: voucher 7, book 4, the page's lines, the whole count, the debit and credit
        // sums, read-only, and the page size.
        bloc->add(ShowVoucherLines{
            7, 4, record.accountingVoucherLines, record.accountingVoucherLinesCount.value_or(0),
            qint64(record.sumDebit.value_or(0)), qint64(record.sumCredit.value_or(0)), readOnly, pageSize});
        return true;
    }
    ~Fixture() {
        // The table goes before the bloc, and the shared client is reset while the server still
        // runs, before the members are destroyed.
        table.reset();
        bloc.reset();
        ApiClient::reset();
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    // Types `text` into the focused field and presses Enter.
    void typeAndEnter(const QString& text) {
        QWidget* field = focused();
        // A failed QVERIFY returns from this helper only; the calling test goes on.
        QVERIFY(field);
        // Empty text skips typing, so Enter alone moves past a field.
        if (!text.isEmpty()) typeText(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Reads the number column, which shows the line number, e.g. 4 for the first row of page 2
    // with page size 3.
    int shownNumber(int row) const {
        return table->model()->index(row, VoucherLinesModel::number).data().toInt();
    }
    const VoucherLinesState& state() const { return bloc->state(); }
    // Asks the bloc to open a row and waits until the table shows that row in edit with its code
    // input.
    void edit(int row) {
        bloc->add(EditVoucherLine{row});
        QTRY_VERIFY(table->editingIndex() == row && table->codeInput());
    }
};

}  // namespace

class VoucherLineTableTest : public QObject {
    Q_OBJECT

private slots:
    // Every icon the table draws is bundled: a missing one draws nothing.
    void init() { QTest::failOnWarning(QRegularExpression(u"Cannot open file ':/icons/"_s)); }
    void fourEntersStoreALineAndOpenTheNext();
    // Fourteen rows: seven ways of leaving, each once accepted and once refused.
    void leavingAnEditedRowStoresItFirst_data();
    void leavingAnEditedRowStoresItFirst();
    void aRefusedStoreKeepsWhatWasTypedUntilEscape();
    void pageKeysKeepARowInEdit();
    void enterCanMoveDownTheColumn();
    void aReadOnlyVoucherOffersNoEdit();
    void onlyTheLatestPageRequestIsDrawn();
    void balancingLineAndCopyFromAbove();
    void voucherSearchRows_data();
    void voucherSearchRows();
};

void VoucherLineTableTest::fourEntersStoreALineAndOpenTheNext() {
    Fixture f;
    // No lines and a page size of 2, so the third line must go onto page 2.
    QVERIFY(f.start(0, 2));
    // A voucher without lines opens its first line to be typed.
    QTRY_VERIFY(f.table->codeInput() && f.focused() == f.table->codeInput()->lineEdit());
    // Three lines with page size 2: the third goes onto page 2. Only
    // characters and Enter are pressed, four Enters a line.
    const QList<std::tuple<QString, QString, QString, QString>> typed{
        {u"101"_s, u"نقد"_s, u"1500000"_s, QString()},
        {u"102"_s, u"بانک"_s, QString(), u"1500000"_s},
        {u"101"_s, u"سوم"_s, u"25"_s, QString()}};
    int enters = 0;
    for (const auto& [code, description, debit, credit] : typed) {
        QTRY_VERIFY(f.table->codeInput() && f.focused() == f.table->codeInput()->lineEdit());
        f.typeAndEnter(code);
        ++enters;
        // Polled rather than checked at once, since leaving the code field may wait on the
        // suggestion task.
        QTRY_COMPARE(f.focused(), static_cast<QWidget*>(f.table->descriptionInput()));
        f.typeAndEnter(description);
        ++enters;
        // Moving from description to debit is checked at once, without polling.
        QCOMPARE(f.focused(), static_cast<QWidget*>(f.table->debitInput()->lineEdit()));
        f.typeAndEnter(debit);
        ++enters;
        QCOMPARE(f.focused(), static_cast<QWidget*>(f.table->creditInput()->lineEdit()));
        const int before = f.voucher.count();
        // Enter in the credit field stores the row, even with nothing typed there.
        f.typeAndEnter(credit);
        ++enters;
        QTRY_COMPARE(f.voucher.count(), before + 1);
        // After the store the table is idle again with a new row open.
        QTRY_VERIFY(!f.table->isBusy() && f.table->editingIndex() >= 0);
    }
    QCOMPARE(enters, 4 * int(typed.size()));
    QCOMPARE(f.voucher.line(1).debit, 1500000);
    QCOMPARE(f.voucher.line(1).accountID, 1);
    QCOMPARE(f.voucher.line(1).description, u"نقد"_s);
    QCOMPARE(f.voucher.line(2).credit, 1500000);
    QCOMPARE(f.voucher.line(2).accountID, 2);
    QCOMPARE(f.voucher.line(3).debit, 25);
    // The next new row waits on the last page, numbered 4.
    QCOMPARE(f.state().pageIndex, 2);
    // Three lines at two a page give page 2 of 2.
    QCOMPARE(f.table->rowCountLabel()->text(), t(VoucherTexts::rowCount) + u"3"_s);
    QCOMPARE(f.table->pageLabel()->text(), t(VoucherTexts::page) + u"2"_s + t(VoucherTexts::of) + u"2"_s);
    QCOMPARE(f.shownNumber(f.table->editingIndex()), 4);
    // Debits 1500000 + 25 = 1500025 against a credit of 1500000, hence unbalanced.
    QCOMPARE(f.table->shownDebit(), qint64(1500025));
    QCOMPARE(f.table->shownCredit(), qint64(1500000));
    QCOMPARE(f.table->balanceMark()->toolTip(), t(VoucherTexts::unbalanced));
}

void VoucherLineTableTest::leavingAnEditedRowStoresItFirst_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("refused");
    for (const bool refused : {false, true}) {
        const char* suffix = refused ? " (refused: stays)" : "";
        for (const char* how : {"click another row", "page button", "next arrow", "ctrl+pagedown",
                                "page size box", "arrow up", "arrow down"})
            QTest::newRow((std::string(how) + suffix).c_str()) << QString::fromLatin1(how) << refused;
    }
}

void VoucherLineTableTest::leavingAnEditedRowStoresItFirst() {
    QFETCH(QString, how);
    QFETCH(bool, refused);
    Fixture f;
    QVERIFY(f.start(6, 3));
    f.edit(1);
    f.table->descriptionInput()->setFocus();
    // Selecting all first makes the typed text replace the stored description.
    f.table->descriptionInput()->selectAll();
    typeText(f.table->descriptionInput(), u"تغییر کرد"_s);
    // The refusal is set after typing, so only the store on leaving meets it.
    if (refused) f.voucher.refuse(u"سند قطعی است"_s);
    const QString before = f.voucher.line(2).description;
    if (how == u"click another row") {
        const QRect cell = f.table->view()->visualRect(f.table->model()->index(0, VoucherLinesModel::number));
        QTest::mouseClick(f.table->view()->viewport(), Qt::LeftButton, {}, cell.center());
    } else if (how == u"page button") {
        f.table->pageButtons().last()->click();
    } else if (how == u"next arrow") {
        f.table->nextButton()->click();
    } else if (how == u"ctrl+pagedown") {
        QTest::keyClick(f.table->descriptionInput(), Qt::Key_PageDown, Qt::ControlModifier);
    } else if (how == u"page size box") {
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand.
        f.table->pageSizeBox()->setCurrentIndex(0);
        emit f.table->pageSizeBox()->activated(0);
    } else if (how == u"arrow up") {
        // From row 1, Up leaves for row 0 and Down for row 2, both on page 1.
        QTest::keyClick(f.table->descriptionInput(), Qt::Key_Up);
    } else {
        QTest::keyClick(f.table->descriptionInput(), Qt::Key_Down);
    }
    // Waits for the store, then for idle twice around a short pause, so a page load that follows
    // the store has also settled.
    QTRY_VERIFY(f.voucher.sent() >= 1);
    QTRY_VERIFY(!f.table->isBusy());
    QTest::qWait(50);
    QTRY_VERIFY(!f.table->isBusy());
    // Refused: nothing stored, row, page and page size unchanged, and the notice shows the
    // server's word.
    if (refused) {
        QCOMPARE(f.voucher.line(2).description, before);
        QCOMPARE(f.table->editingIndex(), 1);  // still on the row
        QCOMPARE(f.state().pageIndex, 1);
        QCOMPARE(f.state().pageSize, 3);
        QCOMPARE(f.table->notice()->text(), u"سند قطعی است"_s);
        // What was typed stays on show, and in the holder, for correcting.
        QCOMPARE(f.table->descriptionInput()->text(), u"تغییر کرد"_s);
        QCOMPARE(f.state().draft.description, u"تغییر کرد"_s);
        QVERIFY(f.state().hasUnsavedLine());
        // The model's line keeps the stored description while the input and draft hold the typed
        // one.
        QCOMPARE(f.table->lines().at(1)->lineDescription.value_or(QString()), before);
        return;
    }
    QCOMPARE(f.voucher.line(2).description, u"تغییر کرد"_s);
    QVERIFY(f.table->notice()->text().isEmpty());
}

void VoucherLineTableTest::aRefusedStoreKeepsWhatWasTypedUntilEscape() {
    Fixture f;
    QVERIFY(f.start(2, 20));
    const qint64 debitBefore = f.table->shownDebit();
    f.edit(0);
    f.voucher.refuse(u"حساب معتبر نیست"_s);
    f.table->debitInput()->lineEdit()->setFocus();
    f.table->debitInput()->lineEdit()->selectAll();
    typeText(f.table->debitInput()->lineEdit(), u"999"_s);
    // Enter in debit moves to credit, and Enter there stores the row.
    QTest::keyClick(f.table->debitInput()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(f.table->creditInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(f.table->notice()->text(), u"حساب معتبر نیست"_s);
    QTRY_VERIFY(!f.table->isBusy());
    // Refused: the row stays open with the typed 999, the stored line and
    // the totals are untouched.
    QCOMPARE(f.table->editingIndex(), 0);
    QCOMPARE(f.table->debitInput()->text(), u"999"_s);
    QCOMPARE(f.state().draft.debit, qint64(999));
    // The debit cell shows the draft's 999 while the stored line and the total stay at 100.
    QCOMPARE(f.table->model()->index(0, VoucherLinesModel::debit).data().toString(), u"999"_s);
    QCOMPARE(qint64(f.table->lines().at(0)->debit), qint64(100));
    QCOMPARE(f.table->shownDebit(), debitBefore);
    QCOMPARE(f.voucher.line(1).debit, 100);
    // Escape puts back what is stored and the refusal goes; the row stays open.
    QTest::keyClick(f.table->debitInput()->lineEdit(), Qt::Key_Escape);
    QTRY_COMPARE(f.table->debitInput()->text(), u"100"_s);
    QVERIFY(f.table->notice()->text().isEmpty());
    QVERIFY(!f.state().hasUnsavedLine());
    QCOMPARE(f.table->editingIndex(), 0);
    // Corrected and accepted: the notice goes and the totals follow the server.
    f.voucher.refuse({});
    f.table->debitInput()->lineEdit()->setFocus();
    f.table->debitInput()->lineEdit()->selectAll();
    typeText(f.table->debitInput()->lineEdit(), u"1000"_s);
    QTest::keyClick(f.table->debitInput()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(f.table->creditInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(f.voucher.line(1).debit, 1000);
    QTRY_VERIFY(f.table->notice()->text().isEmpty());
    QTRY_COMPARE(f.table->shownDebit(), qint64(1000));
    // A stored row moves the edit to the next row.
    QTRY_COMPARE(f.table->editingIndex(), 1);
}

void VoucherLineTableTest::pageKeysKeepARowInEdit() {
    Fixture f;
    QVERIFY(f.start(9, 3));
    f.edit(1);
    QTest::keyClick(f.table->codeInput()->lineEdit(), Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(f.state().pageIndex, 2);
    QTRY_VERIFY(!f.table->isBusy() && f.table->editingIndex() == 0 && f.table->codeInput());
    QCOMPARE(f.shownNumber(0), 4);
    QTRY_COMPARE(f.focused(), static_cast<QWidget*>(f.table->codeInput()->lineEdit()));
    // Up and Down keep working on the new page, and across its edges.
    QTest::keyClick(f.focused(), Qt::Key_Down);
    QTRY_COMPARE(f.table->editingIndex(), 1);
    QTRY_VERIFY(f.table->codeInput() && f.focused() == f.table->codeInput()->lineEdit());
    QTest::keyClick(f.focused(), Qt::Key_Up);
    QTRY_COMPARE(f.table->editingIndex(), 0);
    QTRY_VERIFY(f.table->codeInput() && f.focused() == f.table->codeInput()->lineEdit());
    // Up from the first row crosses to page 1 and opens its last row, index 2.
    QTest::keyClick(f.focused(), Qt::Key_Up);
    QTRY_COMPARE(f.state().pageIndex, 1);
    QTRY_COMPARE(f.table->editingIndex(), 2);
    QTRY_VERIFY(f.table->codeInput() && f.focused() == f.table->codeInput()->lineEdit());
    QTest::keyClick(f.focused(), Qt::Key_PageUp, Qt::ControlModifier);  // no page before the first
    // Nothing should happen, so a fixed wait replaces polling.
    QTest::qWait(50);
    QCOMPARE(f.state().pageIndex, 1);
    QCOMPARE(f.table->editingIndex(), 2);
}

void VoucherLineTableTest::enterCanMoveDownTheColumn() {
    Fixture f;
    QVERIFY(f.start(3, 20));
    // With Enter moving down, Enter stores the row and opens the same column one row below.
    f.table->setEnterMovesDown(true);
    f.edit(0);
    // Enter in the debit input stores the row and opens the debit input below.
    f.table->debitInput()->lineEdit()->setFocus();
    f.table->debitInput()->lineEdit()->selectAll();
    typeText(f.table->debitInput()->lineEdit(), u"700"_s);
    QTest::keyClick(f.table->debitInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(f.voucher.line(1).debit, 700);
    QTRY_COMPARE(f.table->editingIndex(), 1);
    QTRY_VERIFY(f.table->debitInput() && f.focused() == f.table->debitInput()->lineEdit());
    // Enter on an unchanged row still moves down, to row 2.
    QTest::keyClick(f.focused(), Qt::Key_Return);
    QTRY_COMPARE(f.table->editingIndex(), 2);
    QTRY_VERIFY(f.table->descriptionInput());
    f.table->descriptionInput()->setFocus();
    QTest::keyClick(f.table->descriptionInput(), Qt::Key_Return);
    // The new row after the last line is not stored, so the count stays 3.
    QTRY_COMPARE(f.table->editingIndex(), 3);  // past the last line: a new one
    QCOMPARE(f.voucher.count(), 3);
}

void VoucherLineTableTest::aReadOnlyVoucherOffersNoEdit() {
    Fixture f;
    QVERIFY(f.start(4, 20, true));
    QTRY_COMPARE(f.table->lines().size(), 4);
    const QRect cell = f.table->view()->visualRect(f.table->model()->index(1, VoucherLinesModel::number));
    QTest::mouseClick(f.table->view()->viewport(), Qt::LeftButton, {}, cell.center());
    // Every editing event is sent straight to the bloc; on a read-only voucher none opens a row or
    // sends a request.
    f.bloc->add(EditVoucherLine{2});
    f.bloc->add(AddVoucherLine{});
    f.bloc->add(DeleteVoucherLine{0});
    f.bloc->add(BalanceVoucherLines{});
    QTest::qWait(100);
    QCOMPARE(f.table->editingIndex(), -1);
    QVERIFY(!f.table->codeInput());
    QVERIFY(!f.table->addButton()->isVisible());
    QVERIFY(!f.table->balanceMark()->isEnabled());
    // Zero requests: starting fetched nothing and no event reached the server.
    QCOMPARE(f.voucher.sent(), 0);
    QCOMPARE(f.voucher.count(), 4);
}

void VoucherLineTableTest::onlyTheLatestPageRequestIsDrawn() {
    Fixture f;
    // Nine lines three a page; the reply for page 2 is held back 600 ms.
    QVERIFY(f.start(9, 3));
    f.voucher.pageDelayMs[2] = 600;
    f.bloc->add(GoToVoucherLinesPage{2});
    // A short wait lets the page 2 request go out before the page 3 one.
    QTest::qWait(20);
    f.bloc->add(GoToVoucherLinesPage{3});
    QTRY_COMPARE(f.shownNumber(0), 7);
    // 900 ms is past the 600 ms delay, so page 2's reply has arrived and must have been dropped.
    QTest::qWait(900);  // the slow page 2 has answered by now
    QCOMPARE(f.shownNumber(0), 7);
    QCOMPARE(f.state().pageIndex, 3);
    QCOMPARE(f.table->pageLabel()->text(), t(VoucherTexts::page) + u"3"_s + t(VoucherTexts::of) + u"3"_s);
    QVERIFY(!f.table->isBusy());
    // On the last page only the previous button is enabled.
    QVERIFY(!f.table->nextButton()->isEnabled());
    QVERIFY(f.table->previousButton()->isEnabled());
}

void VoucherLineTableTest::balancingLineAndCopyFromAbove() {
    Fixture f;
    QVERIFY(f.start(1, 20));  // one debit line of 100
    QCOMPARE(f.table->balanceMark()->toolTip(), t(VoucherTexts::unbalanced));
    // Accepting the dialog opens a balancing row 1, numbered 2, whose draft credit of 100 is the
    // difference from the single debit of 100.
    f.table->balanceMark()->click();
    QTRY_VERIFY(f.table->balanceDialog());
    QCOMPARE(f.table->balanceDialog()->windowTitle(), t(VoucherTexts::balanceTitle));
    QPushButton* yes = nullptr;
    for (auto* button : f.table->balanceDialog()->findChildren<QPushButton*>())
        if (button->text() == t(VoucherTexts::yes)) yes = button;
    QVERIFY(yes);
    yes->click();
    f.table->activateWindow();  // the window manager's part when a dialog closes
    QVERIFY(QTest::qWaitForWindowActive(f.table.get()));
    QTRY_COMPARE(f.table->editingIndex(), 1);
    QCOMPARE(f.shownNumber(1), 2);
    QCOMPARE(f.state().draft.credit, qint64(100));
    QCOMPARE(f.state().draft.debit, qint64(0));
    // Insert copies the focused field from the row above; Ctrl+Insert all four.
    QTRY_COMPARE(f.focused(), static_cast<QWidget*>(f.table->codeInput()->lineEdit()));
    // Insert in the code field copies only the account from the row above, leaving the credit at
    // 100.
    QTest::keyClick(f.focused(), Qt::Key_Insert);
    QCOMPARE(f.state().draft.accountID, f.table->lines().at(0)->accountID);
    QCOMPARE(f.table->codeInput()->lineEdit()->text(), typedCodeOf(*f.table->lines().at(0)));
    QCOMPARE(f.state().draft.credit, qint64(100));  // only the focused field
    f.table->creditInput()->lineEdit()->setFocus();
    // Enter in credit stores the balancing line; 100 against 100 makes the voucher balanced and
    // the mark disabled.
    QTest::keyClick(f.table->creditInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(f.voucher.count(), 2);
    QTRY_COMPARE(f.table->balanceMark()->toolTip(), t(VoucherTexts::balanced));
    QVERIFY(!f.table->balanceMark()->isEnabled());
    QTRY_COMPARE(f.table->editingIndex(), 2);
    QTRY_COMPARE(f.focused(), static_cast<QWidget*>(f.table->codeInput()->lineEdit()));
    // Ctrl+Insert copies all fields of the stored balancing line into the new row 2.
    QTest::keyClick(f.focused(), Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.state().draft.credit, qint64(100));
    QCOMPARE(f.state().draft.accountID, f.table->lines().at(1)->accountID);
    QCOMPARE(f.table->creditInput()->text(), u"100"_s);
}

void VoucherLineTableTest::voucherSearchRows_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("titleStart");  // "": no title at all
    // Each row gives a voucher type, whether the voucher has a date, and the title's expected
    // start.
    QTest::newRow("normal") << 3 << true << t(VoucherTexts::searchTypeNormal);
    QTest::newRow("opening") << 2 << true << t(VoucherTexts::searchTypeOpening);
    QTest::newRow("final closing") << 7 << true << t(VoucherTexts::searchTypeFinal);
    QTest::newRow("a type of no name") << 4 << true << t(VoucherTexts::unknownType);
    // Without a date the title is empty and there is no subtitle, whatever the type.
    QTest::newRow("no date: nothing") << 3 << false << QString();
}

void VoucherLineTableTest::voucherSearchRows() {
    QFETCH(int, type);
    QFETCH(bool, dated);
    QFETCH(QString, titleStart);
    // Voucher 42 with a fixed description; only the type and the date vary between rows.
    auto voucher = std::make_shared<AccountingVoucher>();
    voucher->voucherNumber = 42;
    voucher->voucherType = type;
    voucher->description = u"شرح سند"_s;
    if (dated) voucher->voucherDateTime = QDateTime(QDate(2024, 3, 20), QTime(0, 0));
    const SearchRowTexts row = voucherSearchRow(voucher);
    if (titleStart.isEmpty()) {
        QVERIFY(row.title.isEmpty());
        QVERIFY(!row.subtitle);
        return;
    }
    // The type word, the number and the Jalali date (1403/01/01).
    QCOMPARE(row.title, titleStart + u" - 42 - 01 / 01 / 1403"_s);
    QCOMPARE(row.subtitle.value_or(QString()), u"شرح سند"_s);
}

// QTEST_MAIN builds the application the widgets need and runs each private slot as a test, with
// init before each.
QTEST_MAIN(VoucherLineTableTest)
#include "voucher_line_table_test.moc"
