// The books' files: a PDF whose every page ends with the sums of the rows so
// far and whose next page starts with the same sums; the journal file refuses
// rows that do not add up to the server's totals and leaves no piece behind;
// the general ledger's worksheet holds its figures as numbers.
#include <QCoroFuture>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include "await_task.h"
#include "report_readback.h"
#include "reports/account_book_files.h"
#include "reports/report_texts.h"
#include "reports/table_report.h"
#include "repository/extension_methods.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

QString reportsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/reports"_s;
}

std::shared_ptr<LedgerLine> journalLine(int n) {
    auto line = std::make_shared<LedgerLine>();
    line->voucherID = n;
    line->voucherNumber = n;
    line->voucherDateTime = QDateTime(QDate(2024, 5, 10), QTime(9, 0));
    line->accountFullCode = u"1/01"_s;
    line->accountFullName = u"نقد - صندوق"_s;
    line->lineDescription = u"فروش"_s;
    line->debit = n * 1000;
    return line;
}

template <class T>
T awaitFuture(QFuture<T> future) {
    return awaitTask([](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)));
}

}  // namespace

class AccountBookTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QDir(reportsFolder()).removeRecursively(); }
    void eachPageCarriesItsSumsToTheNext();
    void theJournalEndsWithItsTotalAndRefusesRowsThatDoNotAddUp();
    void theGeneralLedgerSheetHoldsNumbers();

private:
    TestEnvironment environment_;
};

void AccountBookTest::eachPageCarriesItsSumsToTheNext() {
    // Row n carries n rials: the sum carried after row m is m(m+1)/2.
    TableReport head;
    head.title = u"دفتر"_s;
    head.columns = {u"ردیف"_s, u"شرح"_s, u"بدهکار"_s, u"بستانکار"_s};
    head.weights = {1, 4, 2, 2};
    const QString path = QDir::temp().filePath(u"carried-%1.pdf"_s.arg(QCoreApplication::applicationPid()));
    auto writer = tablePdfWriter(head, path, {2, 3});
    constexpr int kRows = 300;
    for (int n = 1; n <= kRows; ++n)
        writer->add(TableReport::Row{{u"r%1x"_s.arg(n), u"شرح"_s, qint64(n), qint64(0)}, false});
    writer->finish();
    const QStringList pages = ReportReadback::pdfPages(path);
    QFile::remove(path);
    QVERIFY(pages.size() >= 3);
    const QRegularExpression rowLabel(u"r(\\d+)x"_s);
    int rowsBefore = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString page = ReportReadback::comparable(pages[p]);
        int last = 0;
        for (const auto& match : rowLabel.globalMatch(pages[p]))
            last = std::max(last, match.captured(1).toInt());
        QVERIFY2(last > rowsBefore, qPrintable(u"page %1"_s.arg(p + 1)));
        const QString carriedIn = toCommaSeparated(qint64(rowsBefore) * (rowsBefore + 1) / 2);
        const QString carriedOut = toCommaSeparated(qint64(last) * (last + 1) / 2);
        const bool lastPage = p == pages.size() - 1;
        // The first page starts bare; every later one with the sums of the rows before it.
        QCOMPARE(page.contains(ReportReadback::asRead(t(TableReportTexts::carriedFrom))), p > 0);
        if (p > 0) QVERIFY2(page.contains(carriedIn), qPrintable(u"page %1: %2"_s.arg(p + 1).arg(carriedIn)));
        // Every page but the last ends with the sums so far.
        QCOMPARE(page.contains(ReportReadback::asRead(t(TableReportTexts::carriedTo))), !lastPage);
        if (!lastPage)
            QVERIFY2(page.contains(carriedOut), qPrintable(u"page %1: %2"_s.arg(p + 1).arg(carriedOut)));
        rowsBefore = last;
    }
    QCOMPARE(rowsBefore, kRows);
}

void AccountBookTest::theJournalEndsWithItsTotalAndRefusesRowsThatDoNotAddUp() {
    AccountBookHead head{u"دفتر روزنامه"_s, u"شرکت نمونه"_s, {u"از تاریخ: ۱۴۰۳/۰۱/۰۱"_s}};
    QList<std::shared_ptr<LedgerLine>> lines;
    for (int n = 1; n <= 3; ++n) lines.append(journalLine(n));

    auto sheet = accountBookFile(AccountBook::journal, false, head);
    QCOMPARE(awaitFuture(sheet->addJournalLines(lines)), QString());
    const auto written = awaitFuture(sheet->finish(ReportSums{6000, 0}));
    QVERIFY2(written.failure.isEmpty(), qPrintable(written.failure));
    QVERIFY(written.path.endsWith(u".xlsx"_s));
    const QJsonObject cells = ReportReadback::sheet(written.path).value(u"cells"_s).toObject();
    // Title, company, one filter, a gap, the titles, three lines, the total.
    QCOMPARE(cells.value(u"F6"_s).toDouble(), 1000.0);
    QCOMPARE(cells.value(u"C6"_s).toString(), u"1/01"_s);
    QCOMPARE(cells.value(u"E9"_s).toString(), t(AccountBookTexts::grandTotal));
    QVERIFY(cells.value(u"F9"_s).isDouble());
    QCOMPARE(cells.value(u"F9"_s).toDouble(), 6000.0);

    // A voucher stored while the pages were read: the rows miss the server's totals.
    auto pdf = accountBookFile(AccountBook::journal, true, head);
    QCOMPARE(awaitFuture(pdf->addJournalLines(lines)), QString());
    const auto refused = awaitFuture(pdf->finish(ReportSums{7000, 0}));
    QVERIFY(refused.path.isEmpty());
    QCOMPARE(refused.failure, t(AccountBookTexts::changed));
    pdf->abandon();
    pdf.reset();
    // Only the completed sheet is left in the folder.
    const QStringList left = QDir(reportsFolder()).entryList(QDir::Files);
    QCOMPARE(left, QStringList{QFileInfo(written.path).fileName()});
}

void AccountBookTest::theGeneralLedgerSheetHoldsNumbers() {
    auto row = [](GeneralLedgerRow::Kind kind, qint64 debit, qint64 credit, qint64 balance) {
        auto r = std::make_shared<GeneralLedgerRow>();
        r->kind = kind;
        r->accountCode = u"2"_s;
        r->accountName = u"پرداختنی"_s;
        r->voucherNumber = kind == GeneralLedgerRow::Kind::movement ? 4 : 0;
        r->debit = debit;
        r->credit = credit;
        r->balance = balance;
        return r;
    };
    auto sink = accountBookFile(AccountBook::generalLedger, false, AccountBookHead{u"دفتر کل"_s, {}, {}});
    QCOMPARE(awaitFuture(sink->addLedgerRows({row(GeneralLedgerRow::Kind::opening, 0, 0, 0),
                                              row(GeneralLedgerRow::Kind::movement, 0, 300, -300),
                                              row(GeneralLedgerRow::Kind::closing, 0, 300, -300)})),
             QString());
    const auto written = awaitFuture(sink->finish(std::nullopt));
    QVERIFY2(written.failure.isEmpty(), qPrintable(written.failure));
    const QJsonObject cells = ReportReadback::sheet(written.path).value(u"cells"_s).toObject();
    // Title, a gap, the titles, then the rows from row 4.
    QCOMPARE(cells.value(u"E4"_s).toString(), t(AccountBookTexts::openingRow));
    QCOMPARE(cells.value(u"D5"_s).toString(), u"4"_s);
    QCOMPARE(cells.value(u"G5"_s).toDouble(), 300.0);
    // A credit balance is shown by its size and its side.
    QCOMPARE(cells.value(u"H5"_s).toDouble(), 300.0);
    QCOMPARE(cells.value(u"I5"_s).toString(), t(ReportTexts::credit));
    QCOMPARE(cells.value(u"E6"_s).toString(), t(AccountBookTexts::closingRow));
    QVERIFY(cells.value(u"G6"_s).isDouble());
}

QTEST_MAIN(AccountBookTest)
#include "account_book_test.moc"
