/*
 * Writes a table report to a new file in the reports folder on a worker thread and opens it,
 * turning every ending into a ReportOutcome. exportTableReport picks a free final name and has the
 * worker write to that name plus ".part", under a modal progress dialog whose cancel button sets a
 * shared flag. The part file is renamed to the final name only when the write neither failed nor
 * was cancelled; every other ending removes it. exportAndTell awaits that task, passes the outcome
 * to an optional callback and shows failures on the widget if it still exists, and tableExporter
 * wraps it as the callable the screens are given.
 */
#include "reports/table_report_actions.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

#include "components/widgets/app_snack.h"
#include "reports/report_texts.h"
#include "reports/report_written_notice.h"
#include "reports/voucher_report_writers.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// What the worker hands back: cancelled when the writer threw ReportCancelled, or the exception's
// text in error. Both empty means the part file is complete.
struct Written {
    bool cancelled = false;
    QString error;
};

}  // namespace

QCoro::Task<ReportOutcome> exportTableReport(QWidget* dialogParent, TableReport report, TableReportKind kind,
                                             QString stem, ReportFiles::Opener opener) {
    // An empty opener falls back to the system viewer, so callers may pass {}.
    if (!opener) opener = ReportFiles::systemOpener();
    QString finalPath, partPath, folder;
    try {
        folder = ReportFiles::folder();
        ReportFiles::sweep(folder);
        finalPath =
            ReportFiles::uniquePath(folder, stem, kind == TableReportKind::pdf ? u".pdf"_s : u".xlsx"_s);
        // Writing goes to a sibling ".part" file, so a failed or cancelled run never leaves a file
        // under the final name.
        partPath = finalPath + u".part"_s;
    } catch (const std::exception& e) {
        // A failure to find the folder or a free name ends the run before any dialog or worker
        // exists.
        co_return ReportOutcome{
            ReportOutcome::Kind::failed, t(ReportRunTexts::writeFailed) + QString::fromUtf8(e.what()), {}};
    }
    // The flag outlives the dialog and the screen: the worker reads it to the end.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    QPointer<QProgressDialog> progress = new QProgressDialog(dialogParent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setLabelText(t(kind == TableReportKind::pdf ? ReportRunTexts::preparingReportPdf
                                                          : ReportRunTexts::preparingReportSheet));
    progress->setCancelButtonText(t(ReportRunTexts::cancel));
    progress->setMinimumDuration(400);
    // A zero range makes the dialog a busy indicator, and it only appears once the write has taken
    // 400 ms.
    progress->setRange(0, 0);
    // Cancelling only sets the flag. The worker sees it between rows, and the dialog stays until
    // the worker returns.
    QObject::connect(progress, &QProgressDialog::canceled, progress, [cancelled] { cancelled->store(true); });

    // A shared const copy gives the worker its own hold on the report, independent of this
    // coroutine's frame.
    auto shared = std::make_shared<const TableReport>(std::move(report));
    QFuture<Written> writing = QtConcurrent::run([shared, kind, partPath, folder, cancelled]() -> Written {
        try {
            if (kind == TableReportKind::pdf)
                writeTablePdf(*shared, partPath, cancelled.get());
            else
                writeTableSheet(*shared, partPath, folder, cancelled.get());
            return {};
        } catch (const ReportCancelled&) {
            return {true, {}};
        } catch (const std::exception& e) {
            return {false, QString::fromUtf8(e.what())};
        }
    });
    const Written written = co_await writing;
    // The QPointer is null if the dialog went away with its parent, and deleting null does
    // nothing.
    delete progress.data();
    // The flag is read as well as the worker's result, because cancel may be pressed after the
    // last row was written; such a file is still discarded. An error takes precedence over a
    // cancel.
    if (written.cancelled || cancelled->load() || !written.error.isEmpty()) {
        QFile::remove(partPath);
        if (!written.error.isEmpty())
            co_return ReportOutcome{
                ReportOutcome::Kind::failed, t(ReportRunTexts::writeFailed) + written.error, {}};
        co_return ReportOutcome{ReportOutcome::Kind::cancelled, t(ReportRunTexts::cancelled), {}};
    }
    // QFile::rename does not overwrite, so a name taken in the meantime ends in failure with the
    // part file removed.
    if (!QFile::rename(partPath, finalPath)) {
        QFile::remove(partPath);
        co_return ReportOutcome{ReportOutcome::Kind::failed, t(ReportRunTexts::writeFailed) + finalPath, {}};
    }
    ReportOutcome outcome{ReportOutcome::Kind::written, {}, finalPath};
    // A file that was written but could not be opened keeps its path in the outcome, so the notice
    // can point to it.
    if (!opener(finalPath)) {
        outcome.kind = ReportOutcome::Kind::notOpened;
        outcome.message = t(ReportRunTexts::openFailed) + finalPath;
    }
    co_return outcome;
}

namespace {

// Holding over as a QPointer lets the coroutine see that the widget went away while it waited.
// Failures are then not shown, though done still receives them.
QCoro::Task<> exportAndTell(QPointer<QWidget> over, TableReport report, bool pdf, QString stem,
                            ReportFiles::Opener opener, std::function<void(const ReportOutcome&)> done) {
    QCoro::Task<ReportOutcome> writing =
        exportTableReport(over, std::move(report), pdf ? TableReportKind::pdf : TableReportKind::sheet,
                          std::move(stem), opener);
    const ReportOutcome outcome = co_await std::move(writing);
    if (done) done(outcome);
    // Nothing is shown for an ok() outcome. An unopened file gets a notice with its path, a cancel
    // gets a warning and anything else gets an error.
    if (!over || outcome.ok()) co_return;
    if (outcome.kind == ReportOutcome::Kind::notOpened)
        ReportWrittenNotice::showFor(over, outcome.path);
    else if (outcome.kind == ReportOutcome::Kind::cancelled)
        AppSnack::warning(over, outcome.message);
    else
        AppSnack::error(over, outcome.message);
}

}  // namespace

std::function<void(QWidget*, TableReport, bool, const QString&)> tableExporter(
    ReportFiles::Opener opener, std::function<void(const ReportOutcome&)> done) {
    // Each call starts a fresh exportAndTell with copies of opener and done.
    return [opener, done](QWidget* over, TableReport report, bool pdf, const QString& stem) {
        exportAndTell(QPointer<QWidget>(over), std::move(report), pdf, stem, opener, done);
    };
}
