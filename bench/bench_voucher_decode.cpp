// Decoding the reply of a voucher with 100,000 lines, each with its account
// and a two-level parent chain, from JSON text into records; side by side with
// parsing the same bytes with nlohmann::json and RapidJSON (parse only).
//
// Speed is measured in this process (best of several runs). Peak memory is
// measured in a child process per decoder, so that one decoder's peak does not
// hide another's: the child reads the text from a file, decodes it once and
// reports its peak resident size (VmHWM) against its size before reading.

#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "datamodel/accounting_code.h"
#include "datamodel/accounting_voucher.h"
#include "datamodel/accounting_voucher_line.h"

// The process environment, handed to posix_spawn so each measuring child runs with the same
// environment as the parent.
extern char** environ;

namespace {

// kLines sets the voucher's line count, and kRuns sets how many timed runs each decoder gets
// in-process, of which the best counts.
constexpr int kLines = 100'000;
constexpr int kRuns = 5;

// Builds one account as JSON, embedding the parent's text as parentAccountingCode so that chains
// nest. parentAccountID is 0 at level 1 and id/10 otherwise. For id 100005 at level 3, accountCode
// is "5" and parentAccountID is 10000.
QByteArray account(int id, int level, const QByteArray& parent) {
    QByteArray a =
        R"({"accountID":)" + QByteArray::number(id) + R"(,"accountCode":")" + QByteArray::number(id % 1000) +
        R"(","accountName":"حساب شماره )" + QByteArray::number(id) + R"(","accountTypeCode":)" +
        QByteArray::number(level) + R"(,"tenantID":12,"parentAccountID":)" +
        (level == 1 ? QByteArray("0") : QByteArray::number(id / 10)) +
        R"(,"formalType":0,"relatedObjCode":0,"description":"","accountGroupCode":3,"accountStateCode":1,)" +
        R"("parentAccountingCode":)" + parent + R"(,"accountingCodeGroup":null})";
    return a;
}

QByteArray voucherText() {
    QByteArray text;
    // Reserves roughly 1500 bytes per line up front so that appending 100,000 lines does not keep
    // regrowing the buffer.
    text.reserve(qsizetype(kLines) * 1500);
    text +=
        R"({"voucherID":77,"voucherNumber":12,"tenantID":12,"fiscalYearID":3,"voucherCreatorType":false,)"
        R"("description":"سند افتتاحیه","longDescription":null,"voucherType":3,"reality":true,"voucherOwner":5,)"
        R"("createdPointId":9,"certainedPointId":null,"deletedPointId":null,"voucherDateTime":"2024-03-23T00:00:00.000",)"
        R"("certainedDateTime":null,"createdDateTime":"2024-03-23T10:15:00.000","deletedDateTime":null,)"
        R"("createdPointData":{"pointPositionID":1,"personFirstName":"F","personLastName":"L","personSex":true},)"
        R"("certainedPointData":null,"deletedPointData":null,"accountingVoucherLines":[)";
    for (int i = 0; i < kLines; ++i) {
        if (i) text += ',';
        const int leaf = 100000 + i;
        const QByteArray chain = account(leaf, 3, account(leaf / 10, 2, account(leaf / 100, 1, "null")));
        text += R"({"voucherLineID":)" + QByteArray::number(i + 1) + R"(,"voucherID":77,"lineNumber":)" +
                QByteArray::number(i + 1) + R"(,"accountID":)" + QByteArray::number(leaf) +
                R"(,"lineDescription":"بابت فاکتور شماره )" + QByteArray::number(i) + R"(","debit":)" +
                (i % 2 ? QByteArray("0") : QByteArray::number(1500000 + i)) + R"(,"credit":)" +
                (i % 2 ? QByteArray::number(1500000 + i - 1) + ".5" : QByteArray("0")) +
                R"(,"lineDateTime":"2024-03-23T00:00:00.000","referToLineGroup":0,"linePointId":9,)" +
                R"("accountingVoucher":null,"accountingCode":)" + chain + "}";
    }
    // The count and the sums here are fixed text; they are not computed from the generated lines.
    text += R"(],"accountingVoucherLinesCount":100000,"sumCredit":1234567890.5,"sumDebit":1234567890.5})";
    return text;
}

// Each decoder returns something derived from its result so the work stays.
using Decoder = std::function<std::size_t(const QByteArray&)>;

// Returns the number of lines plus the length of the last line's full account code, so the decoded
// records are actually read. back() needs at least one line.
std::size_t decodeRecords(const QByteArray& text) {
    const AccountingVoucher v = AccountingVoucher::fromJsonText(text);
    return std::size_t(v.accountingVoucherLines.size()) +
           std::size_t(v.accountingVoucherLines.back()->accountingCode->accountFullCode().size());
}

std::size_t parseNlohmann(const QByteArray& text) {
    // Parses the whole buffer as one document; size() of the top-level object is its number of
    // members.
    const auto doc = nlohmann::json::parse(text.constData(), text.constData() + text.size());
    return doc.size();
}

std::size_t parseRapidJson(const QByteArray& text) {
    rapidjson::Document doc;
    doc.Parse(text.constData(), std::size_t(text.size()));
    // Aborts on a parse error, so a text that fails early is never timed as a fast parse.
    if (doc.HasParseError()) std::abort();
    return doc.MemberCount();
}

struct Entry {
    const char* name;
    Decoder decode;
};

// The order fixes the indexes that main uses: speed[0] is records, speed[1] nlohmann and speed[2]
// rapidjson. The child also selects its decoder by these names.
const Entry kEntries[] = {
    {"records", decodeRecords},
    {"nlohmann", parseNlohmann},
    {"rapidjson", parseRapidJson},
};

// Returns the first number after field on the matching /proc/self/status line. "VmRSS:   12345 kB"
// gives 12345. It returns -1 when the file cannot be opened or no line starts with field.
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Child: decode the file once, print "<before> <afterReading> <peak>" in kB.
int measureChild(const char* name, const char* path) {
    // RSS is taken before and after reading the file, and VmHWM is the peak since the child
    // started. Together they let the parent separate the text's own memory from what decoding
    // adds.
    const long before = statusKb("VmRSS:");
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray text = f.readAll();
    const long afterReading = statusKb("VmRSS:");
    // A name that matches no entry decodes nothing, so the reported peak then covers only reading
    // the file.
    for (const Entry& e : kEntries) {
        if (std::strcmp(e.name, name) == 0) {
            volatile std::size_t keep = e.decode(text);
            (void)keep;
        }
    }
    // stdout here is the pipe that the parent attached, so this line is the whole answer the
    // parent parses.
    std::printf("%ld %ld %ld\n", before, afterReading, statusKb("VmHWM:"));
    return 0;
}

bool measurePeak(const char* self, const char* name, const std::string& path, long& before,
                 long& afterReading, long& peak) {
    // The child's stdout is redirected to the pipe's write end, and its copy of the read end is
    // closed.
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string mode = "--measure";
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode.c_str()), const_cast<char*>(name),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so once the child exits, the read below cannot wait on a
    // writer that no longer exists.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buf[128] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    // Reaps the child. Its exit status is not examined; success is decided only by whether three
    // numbers were parsed.
    waitpid(pid, &status, 0);
    return n > 0 && std::sscanf(buf, "%ld %ld %ld", &before, &afterReading, &peak) == 3;
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode: the parent re-runs this same binary with these four arguments to measure one
    // decoder's peak memory.
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) return measureChild(argv[2], argv[3]);

    const QByteArray text = voucherText();
    const double mb = double(text.size()) / 1e6;
    std::printf("voucher reply: %d lines, %.1f MB of JSON text\n\n", kLines, mb);

    // The file name carries the pid, so two runs at once do not share a file.
    const std::string path = "/tmp/kez_bench_voucher_" + std::to_string(getpid()) + ".json";
    {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    double speed[3] = {};
    std::printf("%-11s %10s %12s %22s %20s\n", "decoder", "MB/s", "best (ms)", "peak/text incl. text",
                "peak/text decoding");
    for (int i = 0; i < 3; ++i) {
        const Entry& e = kEntries[i];
        // Keeps the fastest of kRuns decodes, and MB/s is computed from that best time.
        double best = 1e300;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            volatile std::size_t keep = e.decode(text);
            (void)keep;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        speed[i] = mb / best;
        long before = 0, afterReading = 0, peak = 0;
        // /proc/self/exe re-executes this very binary, which lands in child mode.
        const bool measured = measurePeak("/proc/self/exe", e.name, path, before, afterReading, peak);
        const double textKb = double(text.size()) / 1024.0;
        // The first ratio counts the loaded text in the peak, and the second counts only what
        // decoding adds. With a 100,000 kB text, before 5,000, afterReading 105,000 and peak
        // 405,000, they are 4.00x and 3.00x.
        if (measured)
            std::printf("%-11s %10.1f %12.1f %21.2fx %19.2fx\n", e.name, speed[i], best * 1000,
                        double(peak - before) / textKb, double(peak - afterReading) / textKb);
        else
            std::printf("%-11s %10.1f %12.1f %22s %20s\n", e.name, speed[i], best * 1000, "n/a", "n/a");
    }
    std::remove(path.c_str());

    // Above 1.00 means decoding into records ran faster than nlohmann only parsing the same bytes.
    std::printf("\nrecords / nlohmann parse: %.2f (target >= 1.00)\n", speed[0] / speed[1]);
    std::printf("records / rapidjson parse: %.2f\n", speed[0] / speed[2]);
    std::printf("(records decode = RapidJSON parse + building the records)\n");
    return 0;
}
