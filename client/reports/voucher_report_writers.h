#pragma once

// The voucher as a PDF or a worksheet, written page of lines by page of lines
// as the lines arrive, so that memory stays flat whatever the voucher's size.
// A writer is used by one thread at a time.

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

#include "datamodel/accounting_voucher.h"
#include "datamodel/accounting_voucher_line.h"
#include "reports/rtl_page_document.h"

using VoucherLines = QList<std::shared_ptr<AccountingVoucherLine>>;

// Thrown by a writer that noticed the cancel flag.
class ReportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

class VoucherReportWriter {
public:
    virtual ~VoucherReportWriter() = default;
    // The header from the voucher (its lines are not read here).
    virtual void begin(const AccountingVoucher& voucher) = 0;
    virtual void addLines(const VoucherLines& lines) = 0;
    // Completes the file; throws ReportError when it cannot be written.
    virtual void finish() = 0;

    // Checked between rows; set from another thread to stop early.
    void setCancelFlag(const std::atomic_bool* flag) { cancel_ = flag; }
    // The sums of the lines written so far.
    qint64 debitTotal() const { return debit_; }
    qint64 creditTotal() const { return credit_; }
    qint64 lineCount() const { return lines_; }

protected:
    void count(const AccountingVoucherLine& line);
    void checkCancel() const;

private:
    const std::atomic_bool* cancel_ = nullptr;
    qint64 debit_ = 0;
    qint64 credit_ = 0;
    qint64 lines_ = 0;
};

// The printed voucher: the header block on every page, the bordered line
// table, and the sums of the lines under it.
class VoucherPdfWriter final : public VoucherReportWriter {
public:
    explicit VoucherPdfWriter(const QString& path);
    void begin(const AccountingVoucher& voucher) override;
    void addLines(const VoucherLines& lines) override;
    void finish() override;
    int pageCount() const { return document_.pageCount(); }

private:
    RtlPageDocument document_;
    QString title_, number_, date_, description_;
};

// The worksheet: header cells, the voucher's count and totals, the column
// titles and one row per line, right to left. Written in constant-memory
// mode: rows go to disk in order, so the totals come from the voucher.
class VoucherSheetWriter final : public VoucherReportWriter {
public:
    // `workFolder` holds the writer's temporary files.
    VoucherSheetWriter(const QString& path, const QString& workFolder);
    ~VoucherSheetWriter() override;
    void begin(const AccountingVoucher& voucher) override;
    void addLines(const VoucherLines& lines) override;
    void finish() override;

private:
    struct Workbook;
    std::unique_ptr<Workbook> book_;
    QString path_;
    unsigned row_ = 0;
};

// The money text of a line amount or a sum.
QString moneyText(qint64 rials);
// The account columns of a line: full code and full name, or empty.
QString lineAccountCode(const AccountingVoucherLine& line);
QString lineAccountName(const AccountingVoucherLine& line);
