// Pictures of the reports for the documentation: the first and the last page
// of the PDF of a 2,000-line voucher (pdftoppm), and the worksheet of a
// 45-line voucher as read back by openpyxl and drawn as a grid. Written to
// KEZ_SCREENSHOT_DIR; skipped when it is not set.

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "datamodel/accounting_code.h"
#include "datamodel/accounting_voucher_line.h"
#include "report_readback.h"
#include "reports/voucher_report_generator.h"

using namespace Qt::StringLiterals;

namespace {

AccountingVoucher demoVoucher(int count) {
    AccountingVoucher v;
    v.voucherID = 1207;
    v.voucherNumber = 48;
    v.description = u"فروش کالا به مشتریان شعبه مرکزی و دریافت وجه از بانک ملت"_s;
    v.voucherDateTime = QDateTime(QDate(2024, 5, 4), QTime(11, 0));
    auto top = std::make_shared<AccountingCode>();
    top->accountCode = u"1"_s;
    top->accountName = u"دارایی‌های جاری"_s;
    QList<std::shared_ptr<AccountingCode>> leaves;
    const QStringList names = {u"صندوق"_s, u"بانک ملت حساب جاری"_s,
                               u"حساب‌های دریافتنی تجاری"_s, u"فروش کالا"_s,
                               u"مالیات بر ارزش افزوده"_s};
    for (int i = 0; i < names.size(); ++i) {
        auto mid = std::make_shared<AccountingCode>();
        mid->accountCode = u"10%1"_s.arg(i + 1);
        mid->accountName = i < 3 ? u"موجودی نقد و بانک"_s : u"درآمد عملیاتی"_s;
        mid->parentAccountingCode = top;
        auto leaf = std::make_shared<AccountingCode>();
        leaf->accountCode = u"00%1"_s.arg(i + 1);
        leaf->accountName = names[i];
        leaf->parentAccountingCode = mid;
        leaves << leaf;
    }
    double debit = 0, credit = 0;
    for (int i = 1; i <= count; ++i) {
        auto line = std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(1207, i));
        line->accountingCode = leaves[i % leaves.size()];
        line->lineDescription = u"بابت فاکتور فروش شماره %1"_s.arg(1400 + i);
        const double amount = 250000 + (i * 7919) % 900000;
        (i % 2 ? line->debit : line->credit) = amount;
        (i % 2 ? debit : credit) += amount;
        v.accountingVoucherLines << line;
    }
    v.accountingVoucherLinesCount = count;
    v.sumDebit = debit;
    v.sumCredit = credit;
    return v;
}

bool pageImage(const QString& pdf, int page, const QString& png) {
    const QString stem = png.chopped(4);
    return QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"110"_s, u"-f"_s, QString::number(page),
                                             u"-l"_s, QString::number(page), u"-singlefile"_s, pdf, stem}) ==
           0;
}

QString columnName(int column) {
    return QString(QChar(u'A' + column));
}

}  // namespace

class ReportPictures : public QObject {
    Q_OBJECT

private slots:
    void pictures() {
        const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
        if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
        QDir().mkpath(folder);
        QTemporaryDir dir;

        const QString pdf = dir.filePath(u"voucher.pdf"_s);
        VoucherReportGenerator::buildRtlPdf(demoVoucher(2000), pdf);
        const int pages = int(ReportReadback::pdfPages(pdf).size());
        QVERIFY(pages > 1);
        QVERIFY(pageImage(pdf, 1, folder + u"/voucher-print-first-page.png"_s));
        QVERIFY(pageImage(pdf, pages, folder + u"/voucher-print-last-page.png"_s));

        const QString xlsx = dir.filePath(u"voucher.xlsx"_s);
        VoucherReportGenerator::exportToExcel(demoVoucher(45), xlsx);
        const QJsonObject sheet = ReportReadback::sheet(xlsx);
        const QJsonObject cells = sheet[u"cells"_s].toObject();
        const QJsonObject styles = sheet[u"styles"_s].toObject();
        const QJsonObject widths = sheet[u"widths"_s].toObject();
        const int rows = 20;  // the head of the sheet and the first lines
        QTableWidget grid(rows, 6);
        grid.setLayoutDirection(sheet[u"rightToLeft"_s].toBool() ? Qt::RightToLeft : Qt::LeftToRight);
        QStringList letters;
        for (int c = 0; c < 6; ++c) {
            letters << columnName(c);
            grid.setColumnWidth(c, widths[columnName(c)].toInt());
        }
        grid.setHorizontalHeaderLabels(letters);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 6; ++c) {
                const QString name = columnName(c) + QString::number(r + 1);
                const QJsonValue value = cells[name];
                if (value.isUndefined()) continue;
                auto* item = new QTableWidgetItem(value.isDouble() ? QString::number(value.toDouble(), 'f', 0)
                                                                   : value.toString());
                if (styles.contains(name)) {
                    const QJsonObject style = styles[name].toObject();
                    QFont font = grid.font();
                    font.setPointSizeF(style[u"size"_s].toDouble() * 0.6);
                    font.setBold(style[u"bold"_s].toBool());
                    font.setItalic(style[u"italic"_s].toBool());
                    item->setFont(font);
                    item->setForeground(QColor(u"#"_s + style[u"color"_s].toString().right(6)));
                }
                if (value.isDouble()) item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                grid.setItem(r, c, item);
            }
        }
        for (const QJsonValue& merged : sheet[u"merged"_s].toArray()) {
            if (merged.toString() == u"B2:F2"_s) grid.setSpan(1, 1, 1, 5);
        }
        grid.resizeRowsToContents();
        grid.resize(grid.horizontalHeader()->length() + grid.verticalHeader()->width() + 4,
                    grid.verticalHeader()->length() + grid.horizontalHeader()->height() + 4);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(grid.grab().save(folder + u"/voucher-sheet.png"_s));
    }
};

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(u":/report-fonts/Vazirmatn-Regular.ttf"_s);
    app.setFont(QFont(u"Vazirmatn"_s));
    ReportPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "report_pictures.moc"
