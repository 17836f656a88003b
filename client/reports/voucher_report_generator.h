#pragma once

// Prints a voucher to PDF or exports it to a worksheet, and opens the file in
// the system's viewer. The voucher is fetched page of lines by page of lines;
// each page is written in a worker thread as it arrives while the next one is
// fetched, under a progress dialog that can cancel. A failed fetch writes
// nothing; a failed write leaves no partial file; every failure says what
// failed.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "datamodel/accounting_voucher.h"
#include "reports/report_files.h"

class QWidget;
class QProgressDialog;
class QThreadPool;

struct ReportOutcome {
    // notOpened: the file is written whole but no viewer took it.
    enum class Kind { written, notOpened, failed, cancelled };
    Kind kind = Kind::failed;
    QString message;  // what failed, for the user
    QString path;     // the file written (also when only opening failed)
    bool ok() const { return kind == Kind::written; }
};

class VoucherReportGenerator : public QObject {
    Q_OBJECT
public:
    // One page of lines (1-based) of the voucher with its header, count and
    // totals; throws with a text for the user when the page cannot be had.
    using PageFetch = std::function<QCoro::Task<AccountingVoucher>(int pageNumber, int pageSize)>;
    static constexpr int defaultPageSize = 10000;

    explicit VoucherReportGenerator(QWidget* dialogParent = nullptr);
    ~VoucherReportGenerator() override;

    QCoro::Task<ReportOutcome> generateAndPreviewPDF(PageFetch fetch);
    QCoro::Task<ReportOutcome> generateAndPreviewExcell(PageFetch fetch);

    // A voucher already whole, written to `path` (no folder, no viewer).
    static void buildRtlPdf(const AccountingVoucher& voucher, const QString& path);
    static void exportToExcel(const AccountingVoucher& voucher, const QString& path);

    void setPageSize(int pageSize) { pageSize_ = pageSize; }
    void setOpener(ReportFiles::Opener opener) { opener_ = std::move(opener); }
    bool isRunning() const { return running_; }
    // Stops the running generation, as the dialog's cancel button does.
    void cancel();
    QProgressDialog* progressDialog() const;

private:
    enum class Kind { pdf, sheet };
    QCoro::Task<ReportOutcome> generate(Kind kind, PageFetch fetch);

    QWidget* dialogParent_;
    std::unique_ptr<QThreadPool> worker_;
    ReportFiles::Opener opener_;
    int pageSize_ = defaultPageSize;
    bool running_ = false;
    std::shared_ptr<std::atomic_bool> cancelled_;
    QPointer<QProgressDialog> dialog_;
};
