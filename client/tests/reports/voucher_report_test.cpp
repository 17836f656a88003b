// The voucher print and sheet, read back as a user's tools read them: the
// PDF's text through pdftotext, the workbook through openpyxl. The voucher is
// served page by page by a fake fetch, so that paging, failures between pages
// and cancelling are exercised as the form meets them.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "await_task.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_voucher.h"
#include "datamodel/accounting_voucher_line.h"
#include "report_readback.h"
#include "reports/report_texts.h"
#include "reports/voucher_journal.h"
#include "reports/voucher_report_generator.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;
using namespace ReportReadback;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

std::shared_ptr<AccountingCode> account(const QString& code, const QString& name,
                                        std::shared_ptr<AccountingCode> parent = nullptr) {
    auto a = std::make_shared<AccountingCode>();
    a->accountCode = code;
    a->accountName = name;
    a->parentAccountingCode = std::move(parent);
    return a;
}

// A voucher of `count` lines; debits on odd lines, credits on even ones, each
// amount distinct so that a row's figures cannot be taken for another's.
AccountingVoucher voucherOf(int number, int count, const QString& description, bool withDate = true) {
    AccountingVoucher v;
    v.voucherID = 700 + number;
    v.voucherNumber = number;
    v.tenantID = 1;
    v.fiscalYearID = 1;
    v.description = description;
    if (withDate) v.voucherDateTime = QDateTime(QDate(2024, 3, 23), QTime(10, 30));
    const auto group = account(u"1"_s, u"دارایی جاری"_s);
    const auto cash = account(u"101"_s, u"موجودی نقد و بانک"_s, group);
    const auto box = account(u"001"_s, u"صندوق"_s, cash);
    double debit = 0, credit = 0;
    for (int i = 1; i <= count; ++i) {
        auto line =
            std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(*v.voucherID, i));
        line->accountID = i % 7 == 0 ? 0 : 42;
        if (i % 7 != 0) line->accountingCode = box;  // every seventh line has no account yet
        line->lineDescription = u"شرح ردیف %1"_s.arg(i);
        const double amount = 1000000 + i * 1111;
        (i % 2 ? line->debit : line->credit) = amount;
        (i % 2 ? debit : credit) += amount;
        v.accountingVoucherLines.append(line);
    }
    v.accountingVoucherLinesCount = count;
    v.sumDebit = debit;
    v.sumCredit = credit;
    return v;
}

// Serves a voucher by pages as the server does; can fail at a page or
// change the voucher between pages.
struct FakeServer {
    AccountingVoucher voucher;
    int failAt = 0;                // a page that fails
    int changeAt = 0;              // a page that answers a voucher grown by one line
    std::function<void()> onPage;  // called before each page is answered
    QList<int> asked;

    VoucherReportGenerator::PageFetch fetch() {
        return [this](int page, int size) -> QCoro::Task<AccountingVoucher> {
            asked << page;
            if (onPage) onPage();
            if (page == failAt) throw std::runtime_error("خطای ارتباط");
            AccountingVoucher answer = voucher;
            answer.accountingVoucherLines = voucher.accountingVoucherLines.mid((page - 1) * size, size);
            if (page == changeAt)
                answer.accountingVoucherLinesCount = *voucher.accountingVoucherLinesCount + 1;
            co_return answer;
        };
    }
};

using ReportReadback::asRead;
using ReportReadback::comparable;

QStringList reportFiles() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/reports"_s;
    return QDir(folder).entryList(QDir::Files);
}

}  // namespace

class VoucherReportTest : public QObject {
    Q_OBJECT

private:
    QStringList opened_;
    bool openerAnswers_ = true;

    std::unique_ptr<VoucherReportGenerator> generator(int pageSize) {
        auto g = std::make_unique<VoucherReportGenerator>();
        g->setPageSize(pageSize);
        g->setOpener([this](const QString& path) {
            opened_ << path;
            return openerAnswers_;
        });
        return g;
    }

private slots:
    void init() {
        opened_.clear();
        openerAnswers_ = true;
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/reports"_s)
            .removeRecursively();
    }

    void pdfPagesHoldTheHeaderTheRowsAndTheSums_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<QString>("description");
        QTest::newRow("45 lines in pages of 20") << 45 << 20 << true << u"خرید کالا از شرکت نمونه"_s;
        QTest::newRow("no lines") << 0 << 20 << true << u"سند خالی"_s;
        QTest::newRow("no date, no description") << 3 << 20 << false << QString();
        QTest::newRow("120 lines in one page") << 120 << 10000 << true << u"سند بلند"_s;
    }
    void pdfPagesHoldTheHeaderTheRowsAndTheSums() {
        QFETCH(int, lines);
        QFETCH(int, pageSize);
        QFETCH(bool, withDate);
        QFETCH(QString, description);
        FakeServer server{voucherOf(12, lines, description, withDate)};
        auto g = generator(pageSize);
        const ReportOutcome outcome = awaitTask(g->generateAndPreviewPDF(server.fetch()));
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(opened_, QStringList{outcome.path});
        QVERIFY(outcome.path.endsWith(u".pdf"_s));
        const int expectedFetches = std::max(1, (lines + pageSize - 1) / pageSize);
        QCOMPARE(server.asked.size(), expectedFetches);

        const QString dateLine =
            t(ReportTexts::pdfDate) +
            (withDate ? toPersianDateReverse(*server.voucher.voucherDateTime) : QString());
        const QString header = asRead(t(ReportTexts::pdfTitle) + t(ReportTexts::sheetNumber) +
                                      QString::number(server.voucher.voucherNumber) + dateLine +
                                      t(ReportTexts::pdfDescription) + description);
        const QStringList pages = pdfPages(outcome.path);
        QVERIFY(!pages.isEmpty());
        for (const QString& page : pages) {
            const QString text = comparable(page);
            QVERIFY2(text.startsWith(header), qPrintable(text.left(200)));
        }
        if (lines > 45) QVERIFY(pages.size() > 1);

        // One table row per line, in order, its figures in the cells after its
        // description: debit, then credit.
        QList<QStringList> rows;
        for (const auto& pageRows : pdfPageRows(outcome.path)) rows += pageRows;
        qsizetype at = 0;
        int found = 0;
        for (const QStringList& row : rows) {
            qsizetype cell = -1;
            for (qsizetype c = 0; c < row.size(); ++c)
                if (comparable(row[c]).startsWith(comparable(u"شرح ردیف"_s))) cell = c;
            if (cell < 0) continue;
            QVERIFY2(at < server.voucher.accountingVoucherLines.size(), qPrintable(row.join(u'|')));
            const auto& line = server.voucher.accountingVoucherLines[at++];
            QCOMPARE(comparable(row[cell]), comparable(*line->lineDescription));
            QVERIFY2(cell + 2 < row.size(), qPrintable(row.join(u'|')));
            QCOMPARE(row[cell + 1], toCommaSeparated(line->debit));
            QCOMPARE(row[cell + 2], toCommaSeparated(line->credit));
            // A line without an account has empty account cells: its description comes first.
            QCOMPARE(cell == 0, !line->accountingCode);
            if (line->accountingCode) QCOMPARE(row.first(), u"1/101/001"_s);
            ++found;
        }
        QCOMPARE(found, lines);

        // The sums are the lines', at the end of the last page.
        double debit = 0, credit = 0;
        for (const auto& line : server.voucher.accountingVoucherLines) {
            debit += line->debit;
            credit += line->credit;
        }
        const QString sums = asRead(t(ReportTexts::sumDebitLabel) + toCommaSeparated(debit) +
                                    t(ReportTexts::sumCreditLabel) + toCommaSeparated(credit));
        QVERIFY2(comparable(pages.last()).endsWith(sums), qPrintable(comparable(pages.last()).right(120)));
        QCOMPARE(reportFiles(), QStringList{QFileInfo(outcome.path).fileName()});
    }

    void sheetHoldsTheCellsOfTheVoucher() {
        FakeServer server{voucherOf(31, 45, u"فروش اقساطی"_s)};
        auto g = generator(20);
        const ReportOutcome outcome = awaitTask(g->generateAndPreviewExcell(server.fetch()));
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QVERIFY(outcome.path.endsWith(u".xlsx"_s));
        const QJsonObject sheet = ReportReadback::sheet(outcome.path);
        QCOMPARE(sheet[u"sheets"_s].toInt(), 1);
        QVERIFY(sheet[u"rightToLeft"_s].toBool());
        QCOMPARE(sheet[u"merged"_s].toArray(), QJsonArray{u"B2:F2"_s});
        const QJsonObject widths = sheet[u"widths"_s].toObject();
        const QList<std::pair<QString, int>> expectedWidths = {{u"A"_s, 80},  {u"B"_s, 160}, {u"C"_s, 200},
                                                               {u"D"_s, 200}, {u"E"_s, 150}, {u"F"_s, 150}};
        for (const auto& [column, pixels] : expectedWidths)
            QVERIFY2(std::abs(widths[column].toDouble() - pixels) <= 1, qPrintable(column));

        const QJsonObject cells = sheet[u"cells"_s].toObject();
        const AccountingVoucher& v = server.voucher;
        const QList<std::pair<QString, QJsonValue>> expected = {
            {u"A1"_s, t(ReportTexts::sheetDate)},
            {u"B1"_s, toPersianDateFullDescription(*v.voucherDateTime)},
            {u"C1"_s, t(ReportTexts::sheetNumber) + u"31"_s},
            {u"D1"_s, t(ReportTexts::sheetID) + QString::number(*v.voucherID)},
            {u"A2"_s, t(ReportTexts::sheetDescription)},
            {u"B2"_s, u"فروش اقساطی"_s},
            {u"D3"_s, t(ReportTexts::rowCount)},
            {u"E3"_s, t(ReportTexts::sumDebit)},
            {u"F3"_s, t(ReportTexts::sumCredit)},
            {u"D4"_s, 45},
            {u"E4"_s, toCommaSeparated(*v.sumDebit)},
            {u"F4"_s, toCommaSeparated(*v.sumCredit)},
            {u"A5"_s, t(ReportTexts::row)},
            {u"B5"_s, t(ReportTexts::accountCode)},
            {u"C5"_s, t(ReportTexts::accountName)},
            {u"D5"_s, t(ReportTexts::description)},
            {u"E5"_s, t(ReportTexts::debit)},
            {u"F5"_s, t(ReportTexts::credit)},
        };
        for (const auto& [cell, value] : expected) QVERIFY2(cells[cell] == value, qPrintable(cell));
        for (const QString& cell : {u"A5"_s, u"F5"_s}) {
            const QJsonObject style = sheet[u"styles"_s].toObject()[cell].toObject();
            QCOMPARE(style[u"size"_s].toDouble(), 20.0);
            QVERIFY(style[u"bold"_s].toBool() && style[u"italic"_s].toBool());
            QVERIFY(style[u"color"_s].toString().endsWith(u"C67878"_s));
        }
        QCOMPARE(sheet[u"maxRow"_s].toInt(), 50);
        for (const auto& line : v.accountingVoucherLines) {
            const QString row = QString::number(line->lineNumber + 5);
            QCOMPARE(cells[u"A"_s + row].toInt(), line->lineNumber);
            QCOMPARE(cells[u"B"_s + row].toString(), line->accountingCode ? u"1/101/001"_s : QString());
            QCOMPARE(cells[u"C"_s + row].toString(),
                     line->accountingCode ? u"دارایی جاری - موجودی نقد و بانک - صندوق"_s : QString());
            QCOMPARE(cells[u"D"_s + row].toString(), *line->lineDescription);
            QCOMPARE(cells[u"E"_s + row].toDouble(), double(line->debit));
            QCOMPARE(cells[u"F"_s + row].toDouble(), double(line->credit));
        }
    }

    // The printed sums (added from the lines) and the sheet's totals (the
    // voucher's) are one figure.
    void pdfSumsAndSheetTotalsAgree() {
        FakeServer server{voucherOf(5, 33, u"تطبیق جمع‌ها"_s)};
        auto g = generator(10);
        const ReportOutcome pdf = awaitTask(g->generateAndPreviewPDF(server.fetch()));
        const ReportOutcome xlsx = awaitTask(g->generateAndPreviewExcell(server.fetch()));
        QVERIFY(pdf.ok() && xlsx.ok());
        const QJsonObject cells = ReportReadback::sheet(xlsx.path)[u"cells"_s].toObject();
        const QString last = comparable(pdfPages(pdf.path).last());
        const QString sums = asRead(t(ReportTexts::sumDebitLabel) + cells[u"E4"_s].toString() +
                                    t(ReportTexts::sumCreditLabel) + cells[u"F4"_s].toString());
        QVERIFY2(last.endsWith(sums), qPrintable(last.right(120)));
    }

    // A voucher whose totals disagree with its lines, or that changes while
    // its pages are read, is not printed with figures that do not add up.
    void aVoucherThatChangesWhileReadIsRefused_data() {
        QTest::addColumn<int>("changeAt");
        QTest::addColumn<double>("debitSkew");
        QTest::newRow("count grows at page 2") << 2 << 0.0;
        QTest::newRow("totals differ from the lines") << 0 << 5.0;
    }
    void aVoucherThatChangesWhileReadIsRefused() {
        QFETCH(int, changeAt);
        QFETCH(double, debitSkew);
        for (const bool pdf : {true, false}) {
            FakeServer server{voucherOf(8, 25, u"در حال تغییر"_s)};
            server.changeAt = changeAt;
            *server.voucher.sumDebit += debitSkew;
            auto g = generator(10);
            const ReportOutcome outcome = awaitTask(pdf ? g->generateAndPreviewPDF(server.fetch())
                                                        : g->generateAndPreviewExcell(server.fetch()));
            QCOMPARE(outcome.kind, ReportOutcome::Kind::failed);
            QCOMPARE(outcome.message, t(ReportRunTexts::changed));
            QVERIFY(opened_.isEmpty());
            QCOMPARE(reportFiles(), QStringList{});
        }
    }

    void aFailedFetchWritesNothingAndSaysSo_data() {
        QTest::addColumn<int>("failAt");
        QTest::newRow("first page") << 1;
        QTest::newRow("a later page") << 3;
    }
    void aFailedFetchWritesNothingAndSaysSo() {
        QFETCH(int, failAt);
        for (const bool pdf : {true, false}) {
            FakeServer server{voucherOf(9, 50, u"شکست"_s)};
            server.failAt = failAt;
            auto g = generator(10);
            const ReportOutcome outcome = awaitTask(pdf ? g->generateAndPreviewPDF(server.fetch())
                                                        : g->generateAndPreviewExcell(server.fetch()));
            QCOMPARE(outcome.kind, ReportOutcome::Kind::failed);
            QCOMPARE(outcome.message, t(ReportRunTexts::fetchFailed) + u"خطای ارتباط"_s);
            QVERIFY(outcome.path.isEmpty());
            QVERIFY(opened_.isEmpty());
            QCOMPARE(reportFiles(), QStringList{});
            QVERIFY(!g->isRunning());
        }
    }

    void cancellingStopsAndWritesNothing() {
        FakeServer server{voucherOf(4, 60, u"لغو"_s)};
        auto g = generator(10);
        server.onPage = [&] {
            if (server.asked.size() == 3) g->cancel();
        };
        const ReportOutcome outcome = awaitTask(g->generateAndPreviewPDF(server.fetch()));
        QCOMPARE(outcome.kind, ReportOutcome::Kind::cancelled);
        QCOMPARE(server.asked.size(), 3);
        QVERIFY(opened_.isEmpty());
        QCOMPARE(reportFiles(), QStringList{});
    }

    // A viewer that keeps the first file open never shows it for the second print.
    void printingTwiceGivesTheSecondVoucher() {
        auto g = generator(20);
        FakeServer first{voucherOf(1, 5, u"سند نخست"_s)};
        const ReportOutcome one = awaitTask(g->generateAndPreviewPDF(first.fetch()));
        QVERIFY(one.ok());
        QFile held(one.path);
        QVERIFY(held.open(QIODevice::ReadOnly));
        const QByteArray before = held.readAll();
        FakeServer second{voucherOf(2, 5, u"سند دوم"_s)};
        const ReportOutcome two = awaitTask(g->generateAndPreviewPDF(second.fetch()));
        QVERIFY(two.ok());
        QVERIFY(two.path != one.path);
        QCOMPARE(opened_, (QStringList{one.path, two.path}));
        QVERIFY(comparable(pdfPages(two.path).first()).contains(asRead(u"سند دوم"_s)));
        QVERIFY(comparable(pdfPages(one.path).first()).contains(asRead(u"سند نخست"_s)));
        QFile again(one.path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), before);
    }

    void failuresOfTheFileSayWhatFailed() {
        // No viewer: the file stays and the message names it.
        openerAnswers_ = false;
        FakeServer server{voucherOf(3, 4, u"بدون نمایشگر"_s)};
        auto g = generator(20);
        ReportOutcome outcome = awaitTask(g->generateAndPreviewExcell(server.fetch()));
        QCOMPARE(outcome.kind, ReportOutcome::Kind::notOpened);
        QCOMPARE(outcome.message, t(ReportRunTexts::openFailed) + outcome.path);
        QVERIFY(QFile::exists(outcome.path));
        opened_.clear();

        // The reports folder cannot be made: a file stands in its place.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/reports"_s;
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        openerAnswers_ = true;
        outcome = awaitTask(g->generateAndPreviewPDF(server.fetch()));
        QCOMPARE(outcome.kind, ReportOutcome::Kind::failed);
        QVERIFY2(
            outcome.message.startsWith(t(ReportRunTexts::writeFailed)) && outcome.message.contains(folder),
            qPrintable(outcome.message));
        QVERIFY(opened_.isEmpty());
        QFile::remove(folder);
    }

    // The printed journal is the previewed one, page for page.
    void theJournalPrintsThePagesOfItsPdf() {
        VoucherJournal journal{QDateTime(QDate(2024, 3, 20), QTime()),
                               QDateTime(QDate(2024, 5, 20), QTime())};
        for (int n = 1; n <= 3; ++n) {
            auto v = std::make_shared<AccountingVoucher>(voucherOf(n, 30 * n, u"سند %1"_s.arg(n)));
            v->voucherDateTime = QDateTime(QDate(2024, 3 + n, 2), QTime(9, 0));
            journal.vouchers.append(v);
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"journal.pdf"_s);
        writeVoucherJournalPdf(journal, pdf);
        const QStringList pages = pdfPages(pdf);
        QVERIFY(pages.size() > 1);
        const QString text = comparable(pages.join(u'\n'));
        qsizetype at = 0;
        for (const QString& piece : {u"فروردین ماه سال 1403"_s, u"سند شماره 1"_s, u"اردیبهشت ماه سال 1403"_s,
                                     u"سند شماره 2"_s, u"خرداد ماه سال 1403"_s, u"سند شماره 3"_s}) {
            at = text.indexOf(asRead(piece), at);
            QVERIFY2(at >= 0, qPrintable(piece + u" in "_s + text.left(400)));
        }

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
        printer.setResolution(100);
        printVoucherJournal(journal, printer);
        QCOMPARE(pdfPages(printer.outputFileName()).size(), pages.size());
    }

    void theReportsFolderIsPrivate() {
        FakeServer server{voucherOf(6, 1, u"پوشه"_s)};
        auto g = generator(20);
        QVERIFY(awaitTask(g->generateAndPreviewPDF(server.fetch())).ok());
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/reports"_s;
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions{});
    }
};

int main(int argc, char** argv) {
    // The user's data folder of this run only.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"KEZ"_s);
    QCoreApplication::setApplicationName(u"kez_acc"_s);
    VoucherReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "voucher_report_test.moc"
