/*
 * Produces one voucher's PDF or worksheet by fetching its lines a page at a time and writing each
 * page on a single-thread pool while the next page is fetched. generate reads the first page for
 * the header, line count and sums, then picks a unique file name. It then loops: fetch page n+1,
 * await the write of page n, check that the new page describes the same voucher, and queue its
 * write. The run finishes by checking the written totals against the header, finishing the writer
 * and renaming the ".part" file. Every other exit goes through finishRun, and a generator runs one
 * export at a time.
 */
#include "reports/voucher_report_generator.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "datamodel/accounting_voucher_line.h"
#include "reports/report_texts.h"
#include "reports/voucher_report_writers.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct WorkResult {
    bool cancelled = false;
    QString error;
};

// Everything a run needs, owned by the run: the generator may go away with
// its form while a page is still being written.
struct Job {
    // Shared with the dialog's cancel connection and the generator's cancel(); the writer reads it
    // between lines.
    std::shared_ptr<std::atomic_bool> cancelled;
    // Destroying a QThreadPool waits for its tasks, so the job's end also bounds the thread that
    // uses the writer.
    QThreadPool pool;
    // Created by the first task and used only by tasks of this pool until every task has been
    // awaited; after that the run resets it on its own thread.
    std::unique_ptr<VoucherReportWriter> writer;

    explicit Job(std::shared_ptr<std::atomic_bool> flag) : cancelled(std::move(flag)) {
        pool.setMaxThreadCount(1);  // the writer's calls run one after another
    }

    template <class F>
    QFuture<WorkResult> run(F work) {
        // Every exception is turned into a WorkResult so none escapes the pool thread:
        // ReportCancelled becomes cancelled, and anything else becomes a message.
        return QtConcurrent::run(&pool, [work = std::move(work)]() -> WorkResult {
            try {
                work();
                return {};
            } catch (const ReportCancelled&) {
                return {true, {}};
            } catch (const std::exception& e) {
                return {false, QString::fromUtf8(e.what())};
            } catch (...) {
                return {false, u"unknown failure"_s};
            }
        });
    }
};

// A later page must belong to the same voucher as the first, unchanged.
bool samePageHeader(const AccountingVoucher& first, const AccountingVoucher& page) {
    // Missing sums count as 0 on both sides. A page whose count went from 12 lines to 13, for
    // example, fails the check, which means the voucher changed between fetches.
    return page.voucherID == first.voucherID &&
           page.accountingVoucherLinesCount == first.accountingVoucherLinesCount &&
           page.sumDebit.value_or(0) == first.sumDebit.value_or(0) &&
           page.sumCredit.value_or(0) == first.sumCredit.value_or(0);
}

ReportOutcome failure(const QString& message) {
    return {ReportOutcome::Kind::failed, message, {}};
}

}  // namespace

VoucherReportGenerator::VoucherReportGenerator(QWidget* dialogParent)
    : dialogParent_(dialogParent), opener_(ReportFiles::systemOpener()) {}

// Only asks a running job to stop and removes the dialog. The job belongs to the run, not to the
// generator, so nothing is waited for here.
VoucherReportGenerator::~VoucherReportGenerator() {
    cancel();
    delete dialog_.data();
}

QProgressDialog* VoucherReportGenerator::progressDialog() const {
    return dialog_.data();
}

void VoucherReportGenerator::cancel() {
    // Before the first run cancelled_ is empty, and this does nothing.
    if (cancelled_) cancelled_->store(true);
}

QCoro::Task<ReportOutcome> VoucherReportGenerator::generateAndPreviewPDF(PageFetch fetch) {
    return generate(Kind::pdf, std::move(fetch));
}

QCoro::Task<ReportOutcome> VoucherReportGenerator::generateAndPreviewExcell(PageFetch fetch) {
    return generate(Kind::sheet, std::move(fetch));
}

// Writes a voucher whose lines are already in memory in one pass on the calling thread, without
// the paging and checks of generate.
void VoucherReportGenerator::buildRtlPdf(const AccountingVoucher& voucher, const QString& path) {
    VoucherPdfWriter writer(path);
    writer.begin(voucher);
    writer.addLines(voucher.accountingVoucherLines);
    writer.finish();
}

void VoucherReportGenerator::exportToExcel(const AccountingVoucher& voucher, const QString& path) {
    VoucherSheetWriter writer(path, QFileInfo(path).absolutePath());
    writer.begin(voucher);
    writer.addLines(voucher.accountingVoucherLines);
    writer.finish();
}

QCoro::Task<ReportOutcome> VoucherReportGenerator::generate(Kind kind, PageFetch fetch) {
    // A request while a run is in progress fails at once and leaves that run alone.
    if (running_) co_return failure(t(ReportRunTexts::busy));
    running_ = true;
    // self tells after each suspension whether the generator still exists.
    QPointer<VoucherReportGenerator> self(this);
    // A fresh flag for each run, so a cancel from an earlier run does not carry over.
    cancelled_ = std::make_shared<std::atomic_bool>(false);
    auto job = std::make_shared<Job>(cancelled_);
    // Copied now, so changes to the generator during the run do not reach it.
    const int pageSize = pageSize_;
    const ReportFiles::Opener opener = opener_;

    auto* dialog = new QProgressDialog(dialogParent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(
        t(kind == Kind::pdf ? ReportRunTexts::preparingPdf : ReportRunTexts::preparingSheet));
    dialog->setCancelButtonText(t(ReportRunTexts::cancel));
    dialog->setAutoClose(false);
    // With auto close and auto reset off, reaching the maximum does not hide the dialog; finishRun
    // deletes it.
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(400);
    dialog->setRange(0, 0);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [flag = cancelled_] { flag->store(true); });
    dialog_ = dialog;
    QPointer<QProgressDialog> progress(dialog);

    QString partPath;
    // Closes the writer before removing an unfinished part file, deletes the dialog and frees the
    // generator for another run if it still exists. Capturing by reference holds because it is
    // only called inside this coroutine.
    auto finishRun = [&](ReportOutcome outcome) {
        job->writer.reset();  // closes the file before it is removed
        if (!partPath.isEmpty()) QFile::remove(partPath);
        delete progress.data();
        if (self) self->running_ = false;
        return outcome;
    };
    // A dialog that is gone counts as a stop just like the flag.
    auto stopped = [&] { return job->cancelled->load() || !progress; };

    // The first page: the header, the count and the totals.
    AccountingVoucher first;
    try {
        first = co_await fetch(1, pageSize);
    } catch (const std::exception& e) {
        co_return finishRun(failure(t(ReportRunTexts::fetchFailed) + QString::fromUtf8(e.what())));
    }
    if (stopped()) co_return finishRun({ReportOutcome::Kind::cancelled, t(ReportRunTexts::cancelled), {}});
    // Without a count, the first page's size is the total, so such a voucher is written from that
    // page alone.
    const qint64 total =
        first.accountingVoucherLinesCount.value_or(static_cast<int>(first.accountingVoucherLines.size()));
    // Clamped because the dialog's range is int.
    if (progress) progress->setRange(0, static_cast<int>(std::min<qint64>(total, INT_MAX)));

    QString finalPath;
    try {
        const QString folder = ReportFiles::folder();
        ReportFiles::sweep(folder);
        finalPath = ReportFiles::uniquePath(folder, u"voucher_%1"_s.arg(first.voucherNumber),
                                            kind == Kind::pdf ? u".pdf"_s : u".xlsx"_s);
        partPath = finalPath + u".part"_s;
    } catch (const std::exception& e) {
        co_return finishRun(failure(t(ReportRunTexts::writeFailed) + QString::fromUtf8(e.what())));
    }

    // The header keeps every field but the lines, which go to the worker separately in a shared
    // list.
    auto header = std::make_shared<AccountingVoucher>(first);
    header->accountingVoucherLines.clear();
    auto lines = std::make_shared<VoucherLines>(std::move(first.accountingVoucherLines));
    const QString folder = QFileInfo(finalPath).absolutePath();
    // The tasks hold the job by a plain pointer: the run keeps it until every
    // task has been awaited, and it must not end its days in the worker.
    Job* const worker = job.get();
    // The first task opens the writer, gives it the cancel flag and writes the header and the
    // first page on the pool thread.
    QFuture<WorkResult> writing = job->run([job = worker, kind, header, lines, path = partPath, folder] {
        if (kind == Kind::pdf)
            job->writer = std::make_unique<VoucherPdfWriter>(path);
        else
            job->writer = std::make_unique<VoucherSheetWriter>(path, folder);
        job->writer->setCancelFlag(job->cancelled.get());
        job->writer->begin(*header);
        job->writer->addLines(*lines);
    });
    // received counts lines handed to the writer. With a total of 250 and pages of 100, pages 2
    // and 3 are fetched and received ends at 250.
    qint64 received = lines->size();
    int page = 1;
    QString changedOrFailed;
    while (true) {
        // The next page is fetched while the current one is written.
        std::optional<AccountingVoucher> next;
        QString fetchError;
        // No further page is asked for once the count is reached or the last page came back empty.
        if (received < total && !lines->isEmpty()) {
            try {
                next = co_await fetch(page + 1, pageSize);
            } catch (const std::exception& e) {
                fetchError = t(ReportRunTexts::fetchFailed) + QString::fromUtf8(e.what());
                // A failed fetch also sets the flag so the write in progress stops early; that
                // write is still awaited before the run ends.
                job->cancelled->store(true);
            }
        }
        const WorkResult written = co_await writing;
        // The fetch error is reported first, since the flag it set may have made the write end as
        // cancelled.
        if (!fetchError.isEmpty()) co_return finishRun(failure(fetchError));
        if (written.cancelled || stopped())
            co_return finishRun({ReportOutcome::Kind::cancelled, t(ReportRunTexts::cancelled), {}});
        if (!written.error.isEmpty())
            co_return finishRun(failure(t(ReportRunTexts::writeFailed) + written.error));
        if (progress) progress->setValue(static_cast<int>(std::min<qint64>(received, INT_MAX)));
        if (!next) break;
        // A page that describes a different voucher, or an empty page while lines are still
        // missing, ends the run; the write of the previous page has already been awaited.
        if (!samePageHeader(*header, *next) || next->accountingVoucherLines.isEmpty()) {
            job->cancelled->store(true);
            co_return finishRun(failure(t(ReportRunTexts::changed)));
        }
        ++page;
        lines = std::make_shared<VoucherLines>(std::move(next->accountingVoucherLines));
        received += lines->size();
        // Reassigning lines releases the previous page once the task that held it has finished.
        writing = job->run([worker, lines] { worker->writer->addLines(*lines); });
    }
    lines.reset();

    // The lines must be the voucher's whole: the printed sums are the lines',
    // the sheet's totals the voucher's, and the two must agree.
    if (received != total || job->writer->debitTotal() != header->sumDebit.value_or(0) ||
        job->writer->creditTotal() != header->sumCredit.value_or(0))
        co_return finishRun(failure(t(ReportRunTexts::changed)));

    // Futures are made before the co_await: GCC 12 miscompiles a lambda built
    // inside a co_await expression.
    QFuture<WorkResult> closing = job->run([worker] { worker->writer->finish(); });
    // finish runs on the pool thread too, and the writer is dropped before the rename so its file
    // is closed.
    const WorkResult closed = co_await closing;
    job->writer.reset();
    if (!closed.error.isEmpty()) co_return finishRun(failure(t(ReportRunTexts::writeFailed) + closed.error));
    if (!QFile::rename(partPath, finalPath))
        co_return finishRun(failure(t(ReportRunTexts::writeFailed) + finalPath));
    // Clearing partPath stops finishRun from removing anything, since the file now lives under
    // finalPath.
    partPath.clear();
    ReportOutcome outcome{ReportOutcome::Kind::written, {}, finalPath};
    // A file that was written but could not be opened still counts: the outcome becomes notOpened
    // and keeps the path.
    if (!opener(finalPath)) {
        outcome.kind = ReportOutcome::Kind::notOpened;
        outcome.message = t(ReportRunTexts::openFailed) + finalPath;
    }
    co_return finishRun(outcome);
}
