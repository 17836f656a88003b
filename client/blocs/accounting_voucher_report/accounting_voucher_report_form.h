#pragma once

// The voucher journal screen: a date range of the current book, previewed as
// a PDF or sent to a printer. The server answers the certified vouchers of
// the range; the journal is built from them here.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "blocs/accounting_voucher_report/accounting_voucher_report_bloc.h"
#include "reports/report_files.h"

class PersianDateController;
class PersianDateField;
class QLabel;
class QMessageBox;
class QPrinter;
class QProgressBar;
class QPushButton;
class SessionCubit;

class AccountingVoucherReportForm : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AccountingVoucherReportBloc> bloc;
        std::shared_ptr<SessionCubit> session;
        // Opens the previewed file; none: the system's viewer.
        ReportFiles::Opener opener;
        // Opens the folder of a file no viewer took; none: the file manager.
        ReportFiles::Opener openFolder;
        // Lets the user choose and set up a printer; false when declined.
        // None: the system's print dialog.
        std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    };

    explicit AccountingVoucherReportForm(Services services, QWidget* parent = nullptr);

    static QString titleText();
    PersianDateController* startDate() const { return start_; }
    PersianDateController* endDate() const { return end_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* printButton() const { return print_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* tenantLabel() const { return tenant_; }
    QMessageBox* errorDialog() const;
    bool isBusy() const { return busy_; }
    // The last journal written for a preview.
    QString lastPreviewPath() const { return lastPreview_; }

private:
    std::optional<QString> _validateRange() const;
    void _submit(bool preview);
    void _showError(const QString& message);
    QCoro::Task<> deliver(AccountingVoucherReportState state);
    void setBusy(bool busy);
    void redrawTenant();

    Services services_;
    PersianDateController* start_;
    PersianDateController* end_;
    QLabel* tenant_;
    QPushButton* preview_;
    QPushButton* print_;
    QProgressBar* progress_;
    QPointer<QMessageBox> errorDialog_;
    bool busy_ = false;
    QString lastPreview_;
};
