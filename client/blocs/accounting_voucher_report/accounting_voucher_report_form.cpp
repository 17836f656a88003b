/*
 * Builds the journal screen and runs one request at a time. A click validates the range, locks the
 * buttons and sends the bloc a request. The bloc listener hands each new answer to deliver, which
 * writes a preview PDF or prints, then reports and unlocks. Services left empty fall back to the
 * system viewer and print dialog. The busy flag is set in _submit and cleared by the listener on a
 * bloc error and on each exit of deliver where the form still exists, so every new exit needs its
 * own setBusy(false).
 */
#include "blocs/accounting_voucher_report/accounting_voucher_report_form.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

#include "blocs/session/session_cubit.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/persian_date_controller.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "datamodel/tenant.h"
#include "reports/report_texts.h"
#include "reports/report_written_notice.h"
#include "reports/rtl_page_document.h"
#include "reports/voucher_journal.h"
#include "reports/voucher_report_texts.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

bool systemPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
}  // namespace

QString AccountingVoucherReportForm::titleText() {
    return t(VoucherReportTexts::title);
}

AccountingVoucherReportForm::AccountingVoucherReportForm(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // Defaults are filled in here so later code calls opener and choosePrinter without checking
    // for empty functions.
    if (!services_.opener) services_.opener = ReportFiles::systemOpener();
    if (!services_.choosePrinter) services_.choosePrinter = systemPrintDialog;
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);

    tenant_ = new QLabel(this);
    tenant_->setFrameShape(QFrame::StyledPanel);
    tenant_->setMargin(12);
    column->addWidget(tenant_);

    start_ = new PersianDateController(this);
    end_ = new PersianDateController(this);
    auto* dates = new QHBoxLayout;
    dates->addWidget(
        new PersianDateField(t(VoucherReportTexts::from), start_, std::nullopt, std::nullopt, this), 1);
    dates->addWidget(new PersianDateField(t(VoucherReportTexts::to), end_, std::nullopt, std::nullopt, this),
                     1);
    column->addLayout(dates);
    column->addSpacing(24);

    preview_ = new QPushButton(t(VoucherReportTexts::preview), this);
    print_ = new QPushButton(t(VoucherReportTexts::print), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview_, 1);
    buttons->addWidget(print_, 1);
    column->addLayout(buttons);
    column->addSpacing(16);
    progress_ = new QProgressBar(this);
    // A 0..0 range makes the bar a busy indicator instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setVisible(false);
    column->addWidget(progress_);
    column->addStretch(1);

    connect(preview_, &QPushButton::clicked, this, [this] { _submit(true); });
    connect(print_, &QPushButton::clicked, this, [this] { _submit(false); });

    services_.bloc->subscribe(
        this, [this](const AccountingVoucherReportState& previous, const AccountingVoucherReportState& next) {
            // Loading states are skipped. After that, a changed answer count means a fresh answer
            // to deliver. An unchanged count with an error message means the request failed, for
            // example with no book, and only unlocks the buttons.
            if (next.isLoading) return;
            if (next.answers != previous.answers) {
                deliver(next);
            } else if (!next.message.isEmpty() && next.messageType == MessageType::error) {
                AppSnack::error(this, next.message);
                setBusy(false);
            }
        });
    // The tenant label is redrawn on every session change.
    services_.session->subscribe(this, [this](const SessionState&, const SessionState&) { redrawTenant(); });
    redrawTenant();
}

QMessageBox* AccountingVoucherReportForm::errorDialog() const {
    return errorDialog_.data();
}

void AccountingVoucherReportForm::redrawTenant() {
    const auto tenant = services_.session->state().tenant();
    // Falls back to the no-tenant text when there is no tenant or it has no name.
    tenant_->setText(tenant && tenant->name ? *tenant->name : t(VoucherReportTexts::noTenant));
}

std::optional<QString> AccountingVoucherReportForm::_validateRange() const {
    const auto from = start_->toDateTime();
    const auto to = end_->toDateTime();
    if (!from || !to) return t(VoucherReportTexts::incompleteRange);
    // Only the dates are compared, so two times on the same day form a valid one-day range.
    if (from->date() > to->date()) return t(VoucherReportTexts::startAfterEnd);
    return std::nullopt;
}

void AccountingVoucherReportForm::_showError(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, t(VoucherReportTexts::errorTitle), message,
                                QMessageBox::NoButton, this);
    box->setLayoutDirection(Qt::RightToLeft);
    box->addButton(t(VoucherReportTexts::ok), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Held in a QPointer, so errorDialog() returns null once the box closes and deletes itself.
    errorDialog_ = box;
    box->open();
}

void AccountingVoucherReportForm::setBusy(bool busy) {
    busy_ = busy;
    preview_->setEnabled(!busy);
    print_->setEnabled(!busy);
    progress_->setVisible(busy);
}

void AccountingVoucherReportForm::_submit(bool preview) {
    // A second click while a request is under way is dropped.
    if (busy_) return;
    if (const auto message = _validateRange()) {
        _showError(*message);
        return;
    }
    setBusy(true);
    // The year is read at submit time. With no year, yearID stays 0, and the bloc refuses it with
    // its own message.
    const auto year = services_.session->state().year;
    // The dereferences of toDateTime() below rely on _validateRange having found both dates.
    RequestMonthlyTaxFile request;
    // The whole days of the range: the server counts the end date to its last moment.
    request.fromDate = QDateTime(start_->toDateTime()->date(), QTime(0, 0));
    request.toDate = QDateTime(end_->toDateTime()->date(), QTime(0, 0));
    request.yearID = year ? year->fiscalYearID : 0;
    request.preview = preview;
    services_.bloc->add(request);
}

QCoro::Task<> AccountingVoucherReportForm::deliver(AccountingVoucherReportState state) {
    // self becomes null if the form is deleted while the coroutine is suspended. Each check after
    // a suspension returns early instead of touching the widget.
    QPointer<AccountingVoucherReportForm> self(this);
    // A missing voucher list gives an empty journal.
    VoucherJournal journal{state.fromDate, state.toDate,
                           state.vouchers ? *state.vouchers : QList<std::shared_ptr<AccountingVoucher>>{}};
    QString failure;
    bool notOpened = false;
    QString path;
    if (state.preview) {
        try {
            // Looking up the folder, sweeping it and choosing a unique name can each throw. Any
            // failure becomes the snack text, and drawing is skipped.
            const QString folder = ReportFiles::folder();
            ReportFiles::sweep(folder);
            path = ReportFiles::uniquePath(folder, u"journal"_s, u".pdf"_s);
        } catch (const std::exception& e) {
            failure = t(ReportRunTexts::writeFailed) + QString::fromUtf8(e.what());
        }
        if (failure.isEmpty()) {
            // The PDF is written under a .part name and renamed only once complete, so the final
            // path never names a half-written file.
            const QString part = path + u".part"_s;
            // The journal is drawn off the window's thread.
            // The future is made before the co_await: GCC 12 miscompiles a
            // lambda built inside a co_await expression.
            QFuture<QString> drawing = QtConcurrent::run([journal, part]() -> QString {
                try {
                    writeVoucherJournalPdf(journal, part);
                    return {};
                } catch (const std::exception& e) {
                    // Worker errors come back as text, not as exceptions. An empty string means
                    // success.
                    return QString::fromUtf8(e.what());
                }
            });
            const QString error = co_await drawing;
            // On a drawing error or a failed rename, the part file is removed. The message names
            // the error, or the path when only the rename failed.
            if (!error.isEmpty() || !QFile::rename(part, path)) {
                QFile::remove(part);
                failure = t(ReportRunTexts::writeFailed) + (error.isEmpty() ? path : error);
            } else {
                if (!self) co_return;  // the form went while the journal was drawn
                lastPreview_ = path;
                // A false from the opener keeps the file and leads to the written-notice path
                // below.
                notOpened = !services_.opener(path);
            }
        }
    } else {
        QPrinter printer(QPrinter::HighResolution);
        if (!self) co_return;
        // choosePrinter can run a modal dialog, which is why self is checked again after it.
        if (!services_.choosePrinter(printer, this)) {
            // The user declined: nothing was sent, nothing to confirm.
            if (self) setBusy(false);
            co_return;
        }
        try {
            // Printing runs on this thread, inside the coroutine.
            printVoucherJournal(journal, printer);
        } catch (const std::exception& e) {
            failure = t(ReportRunTexts::printFailed) + QString::fromUtf8(e.what());
        }
    }
    // Failures are reported before notOpened is looked at, so a failed write never shows the
    // written notice.
    if (!self) co_return;
    if (!failure.isEmpty()) {
        AppSnack::error(this, failure);
        setBusy(false);
        co_return;
    }
    if (notOpened) {
        // Written, but no viewer showed it: say where it is instead.
        ReportWrittenNotice::showFor(this, path, services_.openFolder);
        setBusy(false);
        co_return;
    }
    // The progress bar stays up for a second before the confirmation. The form may be deleted
    // during the wait, hence the check that follows.
    co_await QCoro::sleepFor(1s);
    if (!self) co_return;
    // The confirmation text follows the request's preview flag that came back in the state.
    AppSnack::info(this, t(state.preview ? VoucherReportTexts::previewReady : VoucherReportTexts::printSent));
    setBusy(false);
}
