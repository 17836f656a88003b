#pragma once

// "اکسل" and "چاپ" of the month-end report screens: the table on show is
// written to a new file of the reports folder in a worker thread, under a
// progress dialog that can cancel, and opened in the system's viewer.

#include <QCoroTask>
#include <functional>

#include "reports/report_files.h"
#include "reports/table_report.h"
#include "reports/voucher_report_generator.h"

class QWidget;

enum class TableReportKind { pdf, sheet };

// `stem` names the file ("trial_balance"); `opener` replaces the system's
// viewer (tests).
QCoro::Task<ReportOutcome> exportTableReport(QWidget* dialogParent, TableReport report, TableReportKind kind,
                                             QString stem, ReportFiles::Opener opener = {});

// What the report screens are handed: writes and opens the file, and tells
// the user on `over` what failed. Each outcome also goes to `done` (tests).
std::function<void(QWidget* over, TableReport report, bool pdf, const QString& stem)> tableExporter(
    ReportFiles::Opener opener = {}, std::function<void(const ReportOutcome&)> done = {});
