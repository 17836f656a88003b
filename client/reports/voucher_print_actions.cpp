/*
 * Connects a voucher form's print and Excel requests to a VoucherReportGenerator owned by the
 * form. Each request starts run, which hands the generator a fetch that reads the voucher's lines
 * a page at a time from the repository. run then awaits the PDF or sheet outcome and, if the form
 * still exists, shows a notice for a file that did not open, a warning for a cancel and an error
 * for anything else.
 */
#include "reports/voucher_print_actions.h"

#include <QPointer>

#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "components/widgets/app_snack.h"
#include "reports/report_written_notice.h"
#include "reports/voucher_report_generator.h"
#include "repository/voucher_report_repository.h"

namespace {

// Both form and generator are QPointers because either may be destroyed while the coroutine is
// suspended.
QCoro::Task<> run(QPointer<AccountingVoucherFormScreen> form, QPointer<VoucherReportGenerator> generator,
                  std::shared_ptr<VoucherReportRepository> repository, int voucherID, int fiscalYearID,
                  bool pdf) {
    if (!generator) co_return;
    // The fetch holds the shared repository so it lives as long as the generator may call it. The
    // generator passes (page, size); the repository takes size before page.
    VoucherReportGenerator::PageFetch fetch = [repository, voucherID, fiscalYearID](
                                                  int page, int size) -> QCoro::Task<AccountingVoucher> {
        co_return co_await repository->linesPage(voucherID, fiscalYearID, size, page);
    };
    QCoro::Task<ReportOutcome> generating = pdf ? generator->generateAndPreviewPDF(std::move(fetch))
                                                : generator->generateAndPreviewExcell(std::move(fetch));
    const ReportOutcome outcome = co_await std::move(generating);
    if (!form || outcome.ok()) co_return;
    if (outcome.kind == ReportOutcome::Kind::notOpened)
        ReportWrittenNotice::showFor(form, outcome.path);
    else if (outcome.kind == ReportOutcome::Kind::cancelled)
        AppSnack::warning(form, outcome.message);
    else
        AppSnack::error(form, outcome.message);
}

}  // namespace

VoucherReportGenerator* attachVoucherReports(AccountingVoucherFormScreen* form,
                                             std::shared_ptr<VoucherReportRepository> repository,
                                             ReportFiles::Opener opener) {
    auto* generator = new VoucherReportGenerator(form);
    // The form is both the dialog parent and the QObject parent, so the generator is deleted with
    // the form.
    generator->setParent(form);
    if (opener) generator->setOpener(std::move(opener));
    const QPointer<AccountingVoucherFormScreen> guard(form);
    const QPointer<VoucherReportGenerator> owned(generator);
    // With the generator as context object, both connections end when it is deleted, and a request
    // after that starts nothing.
    QObject::connect(form, &AccountingVoucherFormScreen::printRequested, generator,
                     [guard, owned, repository](int voucherID, int fiscalYearID) {
                         run(guard, owned, repository, voucherID, fiscalYearID, true);
                     });
    QObject::connect(form, &AccountingVoucherFormScreen::excelRequested, generator,
                     [guard, owned, repository](int voucherID, int fiscalYearID) {
                         run(guard, owned, repository, voucherID, fiscalYearID, false);
                     });
    return generator;
}
