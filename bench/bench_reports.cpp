// The voucher sheet and the voucher PDF of long vouchers, beside their peers:
//   sheet: our writer (pages of 10,000 lines, constant-memory workbook), a bare
//          libxlsxwriter loop writing the same cells with the same formats,
//          and Python's XlsxWriter writing the same sheet;
//   PDF:   our writer, and ReportLab drawing the same bordered table with the
//          same font (no shaping: ReportLab draws the letters as they come).
// Every run is a child process, so that its peak resident size (ru_maxrss)
// is its own; the child reports its own time for the writing alone.
//   bench_reports [--quick]          all figures
//   bench_reports --child <what> <lines> <file>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datamodel/accounting_code.h"
#include "reports/account_book_files.h"
#include "reports/report_fonts.h"
#include "reports/voucher_report_writers.h"
#include "repository/extension_methods.h"

// Measures the voucher sheet and PDF writers, the general ledger file sink and a bare
// libxlsxwriter loop against Python peers, each measurement running as its own process. main
// spawns this same program with --child, a mode, a line count and a file. child builds the data,
// writes it and prints "seconds pages" on standard output. spawn collects that line through a pipe
// and takes the child's processor time and peak resident size from wait4. Children, the Python
// peers included, get this process's environment through environ, which is passed to posix_spawnp.
extern char** environ;
using namespace Qt::StringLiterals;

namespace {

// Lines handed to each addLines call: 25,000 lines go in as 10,000, 10,000 and 5,000.
constexpr int kPage = 10'000;

// Builds a three-level account for customer n, each level pointing to its parent. For n = 42 the
// codes are "1", "102" (10 followed by n % 10) and "042" (n zero-padded to three digits).
std::shared_ptr<AccountingCode> chain(int n) {
    auto top = std::make_shared<AccountingCode>();
    top->accountCode = u"1"_s;
    top->accountName = u"دارایی‌های جاری"_s;
    auto mid = std::make_shared<AccountingCode>();
    mid->accountCode = u"10%1"_s.arg(n % 10);
    mid->accountName = u"حساب‌های دریافتنی تجاری"_s;
    mid->parentAccountingCode = top;
    auto leaf = std::make_shared<AccountingCode>();
    leaf->accountCode = u"%1"_s.arg(n, 3, 10, QChar(u'0'));
    leaf->accountName = u"مشتری شماره %1"_s.arg(n);
    leaf->parentAccountingCode = mid;
    return leaf;
}

// Voucher header whose totals match the amounts page() and bareSheet() write: odd lines are
// debits, even lines credits, each 1,000,000 + 13 × line. For 3 lines: debit 1,000,013 + 1,000,039
// = 2,000,052, credit 1,000,026.
AccountingVoucher header(int lines) {
    AccountingVoucher v;
    v.voucherID = 77;
    v.voucherNumber = 12;
    v.description = u"سند فروش نقدی و نسیه ماه فروردین"_s;
    v.voucherDateTime = QDateTime(QDate(2024, 3, 23), QTime(0, 0));
    v.accountingVoucherLinesCount = lines;
    double debit = 0, credit = 0;
    for (int i = 1; i <= lines; ++i) (i % 2 ? debit : credit) += 1000000 + i * 13;
    v.sumDebit = debit;
    v.sumCredit = credit;
    return v;
}

// Lines as the server sends them: a few hundred accounts, each line its own
// description and amount.
VoucherLines page(int first, int count, const std::vector<std::shared_ptr<AccountingCode>>& accounts) {
    VoucherLines lines;
    lines.reserve(count);
    // Line i takes account i % accounts.size(), so the 300 accounts repeat every 300 lines; its
    // amount goes to debit on odd i and credit on even i, as in header().
    for (int i = first; i < first + count; ++i) {
        auto line = std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(77, i));
        line->accountingCode = accounts[static_cast<std::size_t>(i) % accounts.size()];
        line->lineDescription = u"بابت فاکتور فروش شماره %1"_s.arg(i);
        (i % 2 ? line->debit : line->credit) = 1000000 + i * 13;
        lines.append(line);
    }
    return lines;
}

// Wall-clock seconds on the steady clock, so a change of the system clock during a run does not
// skew it.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The same cells as the voucher sheet, straight through libxlsxwriter.
void bareSheet(int lines, const char* path) {
    // constant_memory makes libxlsxwriter write each row out once a later row starts, so rows must
    // come in ascending order: header rows 0 to 4 first, then the lines from row 5. use_zip64 lets
    // the file pass the 4 GB limit of plain zip.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path, &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_right_to_left(sheet);
    // Pixel widths of the six columns: row number, account code, account name, description, debit,
    // credit.
    const double widths[] = {80, 160, 200, 200, 150, 150};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_set_column_pixels(sheet, c, c, widths[c], nullptr);
    // The only format, used for the column titles in row 4; every other cell takes the default
    // through nullptr.
    lxw_format* title = workbook_add_format(book);
    format_set_font_size(title, 20);
    format_set_font_color(title, 0xC67878);
    format_set_bold(title);
    format_set_italic(title);
    const AccountingVoucher v = header(lines);
    worksheet_write_string(sheet, 0, 0, "تاریخ سند:", nullptr);
    worksheet_write_string(sheet, 0, 1, toPersianDateFullDescription(*v.voucherDateTime).toUtf8().constData(),
                           nullptr);
    worksheet_write_string(sheet, 0, 2, "شماره سند: 12", nullptr);
    worksheet_write_string(sheet, 0, 3, "شناسه سند: 77", nullptr);
    worksheet_write_string(sheet, 1, 0, "توضیحات سند:", nullptr);
    // The voucher description is merged across columns 1 to 5 of row 1.
    worksheet_merge_range(sheet, 1, 1, 1, 5, v.description->toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, 2, 3, "تعداد ردیف", nullptr);
    worksheet_write_string(sheet, 2, 4, "جمع بدهکار", nullptr);
    worksheet_write_string(sheet, 2, 5, "جمع بستانکار", nullptr);
    worksheet_write_number(sheet, 3, 3, lines, nullptr);
    // The totals are written as comma-separated text, while the per-line amounts below are
    // numbers.
    worksheet_write_string(sheet, 3, 4, toCommaSeparated(*v.sumDebit).toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, 3, 5, toCommaSeparated(*v.sumCredit).toUtf8().constData(), nullptr);
    const char* titles[] = {"ردیف", "کد حساب", "نام حساب", "توضیحات", "بدهکار", "بستانکار"};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(sheet, 4, c, titles[c], title);
    // The texts a line carries, made once per account as the C loop of a
    // program that already holds them would.
    std::vector<std::pair<std::string, std::string>> accounts;
    // The same 300 accounts as child() builds, turned into UTF-8 strings before the loop so the
    // loop converts nothing.
    for (int n = 0; n < 300; ++n) {
        const auto a = chain(n);
        accounts.emplace_back(a->accountFullCode().toStdString(), a->accountFullName().toStdString());
    }
    // Room for the UTF-8 description and the line number; snprintf truncates anything longer
    // rather than overrun.
    char description[128];
    for (int i = 1; i <= lines; ++i) {
        const auto row = static_cast<lxw_row_t>(i + 4);
        const auto& account = accounts[static_cast<std::size_t>(i) % accounts.size()];
        std::snprintf(description, sizeof description, "بابت فاکتور فروش شماره %d", i);
        worksheet_write_number(sheet, row, 0, i, nullptr);
        worksheet_write_string(sheet, row, 1, account.first.c_str(), nullptr);
        worksheet_write_string(sheet, row, 2, account.second.c_str(), nullptr);
        worksheet_write_string(sheet, row, 3, description, nullptr);
        // The amount goes in debit on odd lines and in credit on even ones, the other column
        // getting 0, matching header()'s totals.
        worksheet_write_number(sheet, row, 4, i % 2 ? 1000000 + i * 13 : 0, nullptr);
        worksheet_write_number(sheet, row, 5, i % 2 ? 0 : 1000000 + i * 13, nullptr);
    }
    // Writes the rows still held and the zip; until this returns the file is incomplete.
    workbook_close(book);
}

// The general ledger book through the sink the book holder writes into, in
// pages of 1,000 rows as the server sends them: 50 accounts, each an opening,
// its movements and a closing. Prints the file's path in place of pages.
int ledgerChild(int rows, bool pdf) {
    // Timing starts before the sink is made, so its setup is counted, unlike child(), where the
    // accounts are built before the clock starts.
    const auto start = std::chrono::steady_clock::now();
    const auto sink = accountBookFile(AccountBook::generalLedger, pdf, AccountBookHead{u"دفتر کل"_s, {}, {}});
    // Rows per account, at least 3 so each has an opening, a movement and a closing: 10,000 rows
    // give 200 per account, 100 rows give 3.
    const int perAccount = std::max(3, rows / 50);
    qint64 balance = 0;
    for (int first = 0; first < rows; first += 1000) {
        QList<std::shared_ptr<GeneralLedgerRow>> page;
        for (int i = first; i < std::min(rows, first + 1000); ++i) {
            auto row = std::make_shared<GeneralLedgerRow>();
            // Position within the account: 0 is the opening, perAccount - 1 the closing, the rest
            // movements; with 200 per account, row 399 closes account 2.
            const int at = i % perAccount;
            row->kind = at == 0                ? GeneralLedgerRow::Kind::opening
                        : at == perAccount - 1 ? GeneralLedgerRow::Kind::closing
                                               : GeneralLedgerRow::Kind::movement;
            row->accountCode = QString::number(i / perAccount + 1);
            row->accountName = u"حساب کل شماره %1"_s.arg(i / perAccount + 1);
            row->voucherNumber = i;
            // Dates advance a day per row within an account from a fixed start day, wrapping after
            // 365.
            row->voucherDateTime = QDateTime(QDate(2024, 3, 21).addDays(at % 365), QTime(0, 0));
            row->description = u"سند فروش شماره %1"_s.arg(i);
            (i % 2 ? row->debit : row->credit) = 1000000 + i * 13;
            // Running balance over all rows, not reset per account.
            balance += row->debit - row->credit;
            row->balance = balance;
            page.append(row);
        }
        // Each page's result is awaited before the next is built, so at most one page of 1,000
        // rows is held here; a non-empty string is a failure and ends the child with status 1.
        const QString failure = sink->addLedgerRows(std::move(page)).result();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return 1;
        }
    }
    // finish yields the file's path or a failure; the file is removed at once, since only time and
    // memory are measured, and 0 is printed for pages.
    const auto written = sink->finish(std::nullopt).result();
    if (!written.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(written.failure));
        return 1;
    }
    QFile::remove(written.path);
    std::printf("%.3f 0\n", seconds(start));
    return 0;
}

// Dispatches on the mode: any mode other than the two ledger ones, "bare-sheet" and "sheet" writes
// the voucher PDF. The 300 accounts are built before the clock starts, so only the writing is
// timed.
int child(const std::string& what, int lines, const QString& path) {
    if (what == "ledger-sheet" || what == "ledger-pdf") return ledgerChild(lines, what == "ledger-pdf");
    std::vector<std::shared_ptr<AccountingCode>> accounts;
    for (int n = 0; n < 300; ++n) accounts.push_back(chain(n));
    const auto start = std::chrono::steady_clock::now();
    int pages = 0;
    if (what == "bare-sheet") {
        bareSheet(lines, QFile::encodeName(path).constData());
    } else {
        std::unique_ptr<VoucherReportWriter> writer;
        VoucherPdfWriter* pdf = nullptr;
        if (what == "sheet") {
            // The sheet writer also receives the folder that holds the file.
            writer = std::make_unique<VoucherSheetWriter>(path, QFileInfo(path).absolutePath());
        } else {
            auto p = std::make_unique<VoucherPdfWriter>(path);
            pdf = p.get();
            writer = std::move(p);
        }
        writer->begin(header(lines));
        for (int first = 1; first <= lines; first += kPage)
            writer->addLines(page(first, std::min(kPage, lines - first + 1), accounts));
        writer->finish();
        // Only the PDF writer reports pages; the sheet modes print 0.
        if (pdf) pages = pdf->pageCount();
    }
    // This one line, "seconds pages", is all spawn() reads from a child.
    std::printf("%.3f %d\n", seconds(start), pages);
    return 0;
}

// Figures of one child run; all stay 0 when the child could not be started.
struct Run {
    double seconds = 0;  // processor time of the child (user + system): the machine may be shared
    double wall = 0;     // the child's own clock for the writing alone
    int pages = 0;
    // ru_maxrss, in kilobytes on Linux; main divides by 1024 for MB.
    long peakKb = 0;
};

// Runs args[0], looked up on PATH, with args as its argument vector, and captures its standard
// output through a pipe. The child's stdout becomes the write end and its copy of the read end is
// closed; the parent closes its own write end right after spawning, so read returns 0 once the
// child exits.
Run spawn(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // a.data() gives writable pointers that stay valid while args lives, which outlasts the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    Run run;
    if (rc != 0) {
        close(fds[0]);
        return run;
    }
    // Everything the child prints, up to its end (a signal may cut a read short).
    char buffer[256] = {};
    // Reads until end of file or 255 bytes; the zeroed buffer always keeps a terminating NUL for
    // sscanf. A read cut short by EINTR is retried, and any other error stops reading.
    ssize_t n = 0;
    for (;;) {
        const ssize_t got = read(fds[0], buffer + n, sizeof buffer - 1 - static_cast<std::size_t>(n));
        if (got > 0) {
            n += got;
            if (static_cast<std::size_t>(n) >= sizeof buffer - 1) break;
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and fills usage with that child's own resource use alone, which is why
    // each measurement runs in its own process.
    wait4(pid, &status, 0, &usage);
    // A child that printed nothing leaves wall and pages at 0.
    if (n > 0) std::sscanf(buffer, "%lf %d", &run.wall, &run.pages);
    // Processor time is user plus system; the microseconds are summed apart and may pass one
    // second, which the division still handles.
    run.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKb = usage.ru_maxrss;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"KEZ"_s);
    QCoreApplication::setApplicationName(u"kez_bench"_s);
    // Child mode needs exactly four arguments after the program name: --child, mode, lines, file.
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    // Folder for the output files, removed with its contents when main returns.
    QTemporaryDir dir;
    // The children are this same executable, started through its own path.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // Folder of the Python peer scripts, fixed when the program is built.
    const std::string peers = KEZ_BENCH_PEERS_DIR;
    // The system's Python carries Debian's XlsxWriter and ReportLab.
    const std::string python = QFile::exists(u"/usr/bin/python3"_s) ? "/usr/bin/python3" : "python3";
    // The font ReportLab embeds: the same file our documents use.
    ReportFonts::newFontMap();  // copies the fonts out of the program
    // Passed to the ReportLab script so both PDFs embed the same font file.
    const std::string font = (ReportFonts::fontFolder() + u"/Vazirmatn-Regular.ttf"_s).toStdString();
    // Absolute path of a named output file inside the temporary folder.
    auto file = [&](const char* name) {
        return (dir.path() + u'/' + QString::fromLatin1(name)).toStdString();
    };

    std::printf("voucher sheet, 100,000 lines (processor seconds of the whole run, peak resident MB)\n");
    const int sheetLines = quick ? 20'000 : 100'000;
    // Each of the three writes its own file, so no run reads or overwrites another's output.
    const Run ours = spawn({self, "--child", "sheet", std::to_string(sheetLines), file("ours.xlsx")});
    const Run bare = spawn({self, "--child", "bare-sheet", std::to_string(sheetLines), file("bare.xlsx")});
    const Run peerSheet =
        spawn({python, peers + "/xlsxwriter_sheet.py", std::to_string(sheetLines), file("py.xlsx")});
    // peakKb / 1024.0 gives MB; an ours / bare ratio above 1 means our writer spends more
    // processor time than the bare loop.
    std::printf("  ours            %7.2f s  %6.1f MB\n", ours.seconds, ours.peakKb / 1024.0);
    std::printf("  libxlsxwriter   %7.2f s  %6.1f MB   ours / bare = %.2f\n", bare.seconds,
                bare.peakKb / 1024.0, ours.seconds / bare.seconds);
    std::printf("  Python XlsxWriter %5.2f s  %6.1f MB   python / ours = %.2f\n", peerSheet.seconds,
                peerSheet.peakKb / 1024.0, peerSheet.seconds / ours.seconds);
    std::printf("voucher sheet, peak resident MB by lines\n");
    for (const int lines :
         quick ? std::vector<int>{10'000, 100'000} : std::vector<int>{10'000, 100'000, 1'000'000}) {
        // Each size runs in a fresh child, so ru_maxrss is that size's own peak; the file is
        // removed before the next size.
        const Run r = spawn({self, "--child", "sheet", std::to_string(lines), file("size.xlsx")});
        std::printf("  %9d lines  %7.2f s  %6.1f MB\n", lines, r.seconds, r.peakKb / 1024.0);
        QFile::remove(QString::fromStdString(file("size.xlsx")));
    }

    std::printf(
        "general ledger book through its file sink, pages of 1,000 rows (peak resident MB by rows)\n");
    for (const int rows :
         quick ? std::vector<int>{10'000, 100'000} : std::vector<int>{10'000, 100'000, 1'000'000}) {
        // The ledger children ignore the file argument: the sink picks its own path and the child
        // removes the file.
        const Run sheet = spawn({self, "--child", "ledger-sheet", std::to_string(rows), file("unused")});
        std::printf("  %9d rows  sheet %7.2f s  %6.1f MB", rows, sheet.seconds, sheet.peakKb / 1024.0);
        // The PDF ledger is measured only up to 100,000 rows.
        if (rows <= 100'000) {
            const Run pdf = spawn({self, "--child", "ledger-pdf", std::to_string(rows), file("unused")});
            std::printf(" | PDF %7.2f s  %6.1f MB", pdf.seconds, pdf.peakKb / 1024.0);
        }
        std::printf("\n");
    }

    std::printf("voucher PDF (pages per processor second, peak resident MB)\n");
    // Holds the first size's run; a Run's seconds stays 0 until assigned, which marks the first
    // pass.
    Run first;
    // The two sizes are ten times apart in both modes, 2,000 and 20,000 or 10,000 and 100,000,
    // matching the "10x" printed below.
    for (const int lines : quick ? std::vector<int>{2'000, 20'000} : std::vector<int>{10'000, 100'000}) {
        const Run r = spawn({self, "--child", "pdf", std::to_string(lines), file("ours.pdf")});
        const Run peer =
            spawn({python, peers + "/reportlab_table.py", std::to_string(lines), file("rl.pdf"), font});
        // Pages per processor second for each writer and their ratio: above 1 means ours lays out
        // pages faster.
        std::printf(
            "  %7d lines  ours %5d pages %7.2f s %7.1f pages/s %6.1f MB | ReportLab %5d pages %7.2f s "
            "%7.1f pages/s %6.1f MB | ours / ReportLab pages/s = %.2f\n",
            lines, r.pages, r.seconds, r.pages / r.seconds, r.peakKb / 1024.0, peer.pages, peer.seconds,
            peer.pages / peer.seconds, peer.peakKb / 1024.0,
            (r.pages / r.seconds) / (peer.pages / peer.seconds));
        std::printf(
            "           lines per second: ours %.0f, ReportLab %.0f (ReportLab wraps the unshaped names "
            "into more lines: fewer rows a page)\n",
            lines / r.seconds, lines / peer.seconds);
        if (first.seconds == 0)
            first = r;
        else
            std::printf("  10x the lines in %.2fx the time\n", r.seconds / first.seconds);
    }
    return 0;
}
