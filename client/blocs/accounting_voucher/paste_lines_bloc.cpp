/*
 * Turns pasted spreadsheet text into voucher lines in two steps. CheckPastedLines reads the text
 * into rows, publishes them at once with any reading problem, then has the repository check them
 * and publishes each row's account and the server's problem. StorePastedLines, allowed only while
 * the state can be stored and has no failure, sends every row as a line in one insertLines call
 * and publishes either stored or the failure. Each step that reaches the repository first
 * publishes a state marking it as running.
 */
#include "blocs/accounting_voucher/paste_lines_bloc.h"

#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "datamodel/accounting_voucher_line.h"
#include "repository/accounting_voucher_repository.h"

namespace {

// The reason shown for a reading problem; none gives an empty text, which the rest of the code
// reads as "no problem".
QString problemText(PastedLine::Problem problem) {
    switch (problem) {
        case PastedLine::Problem::noAccount:
            return QString::fromUtf16(VoucherTexts::pasteNoAccount);
        case PastedLine::Problem::badDebit:
            return QString::fromUtf16(VoucherTexts::pasteBadDebit);
        case PastedLine::Problem::badCredit:
            return QString::fromUtf16(VoucherTexts::pasteBadCredit);
        case PastedLine::Problem::none:
            break;
    }
    return {};
}

}  // namespace

// The bloc starts from a default state with no rows.
PasteLinesBloc::PasteLinesBloc(std::shared_ptr<AccountingVoucherRepository> repository)
    : Bloc<PasteLinesState>(PasteLinesState{}), repository_(std::move(repository)) {
    on<CheckPastedLines>([this](CheckPastedLines e) { return _onCheck(std::move(e)); });
    on<StorePastedLines>([this](StorePastedLines e) { return _onStore(e); });
}

// Starts from a fresh state holding only the voucher and fiscal year, so a new check clears
// earlier rows, failures and stored marks.
QCoro::Task<> PasteLinesBloc::_onCheck(CheckPastedLines event) {
    // A check or store still running makes the new check do nothing.
    if (state().busy()) co_return;
    PasteLinesState checking{.voucherID = event.voucherID, .fiscalYearID = event.fiscalYearID};
    for (const PastedLine& line : parsePastedLines(event.text)) {
        PastedRow row;
        row.line = line;
        row.problem = problemText(line.problem);
        checking.rows.append(row);
    }
    // Nothing parsed: the failure is published and no request is sent.
    if (checking.rows.isEmpty()) {
        checking.failure = QString::fromUtf16(VoucherTexts::pasteEmpty);
        publish(checking);
        co_return;
    }
    // Rows are shown with their reading problems before the server replies.
    checking.isChecking = true;
    publish(checking);
    CheckLinesRequest request;
    request.voucherID = event.voucherID;
    request.fiscalYearID = event.fiscalYearID;
    for (const PastedRow& row : checking.rows) request.lines.append(row.line);
    // The reply is written into a copy, so the published checking state stays as it was.
    PasteLinesState next = checking;
    next.isChecking = false;
    try {
        const CheckedLines checked = co_await repository_->checkLines(request);
        for (const auto& line : checked.lines) {
            // The server numbers rows from 1: row 3 lands at index 2; numbers outside the rows are
            // skipped.
            const int at = line->row - 1;
            if (at < 0 || at >= next.rows.size()) continue;
            PastedRow& row = next.rows[at];
            // A row the server found no account for gets 0.
            row.accountID = line->accountID.value_or(0);
            row.fullCode = line->fullCode;
            row.fullName = line->fullName;
            // What reading the row found stays the reason: the server saw it as zero.
            if (row.problem.isEmpty() && line->problem) row.problem = *line->problem;
        }
    } catch (...) {
        // Rows keep what reading found, checking stops and the failure blocks storing.
        next.failure = describeFailure(std::current_exception());
    }
    publish(next);
}

// Stores from the current state, which must come from a check.
QCoro::Task<> PasteLinesBloc::_onStore(StorePastedLines event) {
    // Does nothing unless the state can be stored and the check left no failure.
    if (!state().canStore() || !state().failure.isEmpty()) co_return;
    PasteLinesState storing = state();
    storing.isStoring = true;
    publish(storing);
    // One line per row, tied to the checked voucher with the account the server found.
    QList<AccountingVoucherLine> lines;
    for (const PastedRow& row : storing.rows) {
        AccountingVoucherLine line;
        line.voucherID = storing.voucherID;
        line.accountID = row.accountID;
        line.lineDescription = row.line.description;
        line.debit = row.line.debit;
        line.credit = row.line.credit;
        lines.append(line);
    }
    PasteLinesState next = storing;
    next.isStoring = false;
    try {
        // Sends every line in one request along with the page size the event carries.
        const auto reply = co_await repository_->insertLines(storing.voucherID, storing.fiscalYearID, lines,
                                                             event.pageSize, -1);
        // A refused reply leaves stored false and shows the server's message.
        if (reply.succeded)
            next.stored = true;
        else
            next.failure = reply.message;
    } catch (...) {
        // A thrown error leaves stored false and becomes the failure text.
        next.failure = describeFailure(std::current_exception());
    }
    publish(next);
}
