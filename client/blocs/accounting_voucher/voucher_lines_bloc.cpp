/*
 * Keeps the voucher form's line table in one VoucherLinesState: every handler copies state(),
 * changes the copy and publishes it, and startEdit, taken and storeEditedLine are the shared steps
 * the handlers build on. Any way of leaving an edited row first awaits storeEditedLine and stops
 * when it answers false, so a refused row stays open with its draft and the server's message. Each
 * request that brings a page takes a ticket from pageRequest_, and a reply is drawn through taken
 * only while its ticket is still the latest. startEdit reads state(), so lines it must see are
 * published before it is called.
 */
#include "blocs/accounting_voucher/voucher_lines_bloc.h"

#include <Qt>
#include <limits>

#include "blocs/accounting_voucher/accounting_voucher_texts.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a UTF-16 text of VoucherTexts into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Whole rials of a typed amount ("1,500,000"); anything else is none.
qint64 rialsOf(const QString& text) {
    bool ok = false;
    const qint64 value = QString(text).remove(u',').trimmed().toLongLong(&ok);
    // Commas go before parsing: "1,500,000" gives 1500000, while "-5", "1.5", "abc" and an empty
    // text all give 0.
    return ok && value > 0 ? value : 0;
}

// A fresh line of its own, held by pointer like the lines of a reply.
std::shared_ptr<AccountingVoucherLine> newLine(int voucherID, int number) {
    return std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(voucherID, number));
}

// Never stored and nothing typed into it: the row addLine reuses, and the row startEdit and
// _onBalance drop.
bool isUntouchedNew(const AccountingVoucherLine& line) {
    return line.voucherLineID == 0 && VoucherLineDraft::of(line).isEmpty();
}

// What a line call came to: the voucher of an accepted reply, else the text to show.
struct Outcome {
    std::shared_ptr<AccountingVoucher> voucher;
    QString message;
};

// A success flag without a voucher counts as a refusal; a blank server message gives way to
// `fallback`.
Outcome outcomeOf(const AccountingVoucherRepository::Reply& reply, const QString& fallback) {
    if (reply.succeded && reply.obj) return {reply.obj, {}};
    const QString message = reply.message.trimmed();
    return {nullptr, message.isEmpty() ? fallback : message};
}

}  // namespace

// ---- state ---------------------------------------------------------------

VoucherLineDraft VoucherLineDraft::of(const AccountingVoucherLine& line) {
    // A missing description reads as an empty text, so drafts compare none and "" alike.
    return {line.accountingCode, line.accountID, line.lineDescription.value_or(QString()), line.debit,
            line.credit};
}

AccountingVoucherLine VoucherLineDraft::appliedTo(const AccountingVoucherLine& line) const {
    // The copy keeps the line's number, ID and other fields; only the typed values go over it.
    AccountingVoucherLine out = line;
    out.accountingCode = account;
    out.accountID = accountID;
    out.lineDescription = description;
    out.debit = debit;
    out.credit = credit;
    return out;
}

int VoucherLinesState::pageCount() const {
    if (pageSize <= 0) return 1;
    // Rounds up: 45 rows at 20 a page give (45 + 19) / 20 = 3 pages; no rows still give 1 page.
    return std::max(1, (rowCount + pageSize - 1) / pageSize);
}

std::shared_ptr<AccountingVoucherLine> VoucherLinesState::editedLine() const {
    // Null when no row is edited (-1) or the row is past the lines on show.
    if (editingRow < 0 || editingRow >= lines.size()) return nullptr;
    return lines.at(editingRow);
}

bool VoucherLinesState::hasUnsavedLine() const {
    const auto line = editedLine();
    // A voucher that cannot be changed never holds unsaved values.
    if (!line || readOnly) return false;
    if (line->voucherLineID == 0) return !draft.isEmpty();  // a new line counts once anything is in it
    // A stored line counts as changed by account ID, not by the account object, so picking the
    // same account again stores nothing.
    const VoucherLineDraft stored = VoucherLineDraft::of(*line);
    return draft.accountID != stored.accountID || draft.description != stored.description ||
           draft.debit != stored.debit || draft.credit != stored.credit;
}

// ---- holder --------------------------------------------------------------

VoucherLinesBloc::VoucherLinesBloc(std::shared_ptr<AccountingVoucherRepository> repository)
    : Bloc(VoucherLinesState{}), repository_(std::move(repository)) {
    // Without a repository the Enter direction starts at the state's default and is not saved.
    if (repository_) {
        auto initial = state();
        initial.enterMovesDown = repository_->enterMovesDown();
        publish(std::move(initial));
    }
    on<ChooseEnterDirection>([this](ChooseEnterDirection e) -> QCoro::Task<> {
        if (repository_) repository_->setEnterMovesDown(e.down);
        auto next = state();
        next.enterMovesDown = e.down;
        publish(std::move(next));
        co_return;
    });
    on<ShowVoucherLines>([this](ShowVoucherLines e) { return _onShow(std::move(e)); });
    on<LoadVoucherLinesPage>([this](LoadVoucherLinesPage) -> QCoro::Task<> { co_await loadPage(); });
    on<EditVoucherLine>([this](EditVoucherLine e) { return _onEdit(e); });
    on<StoreVoucherLine>([this](StoreVoucherLine e) { return _onStore(e); });
    on<DeleteVoucherLine>([this](DeleteVoucherLine e) { return _onDelete(e); });
    on<MoveVoucherLineEdit>([this](MoveVoucherLineEdit e) { return _onMove(e); });
    on<GoToVoucherLinesPage>([this](GoToVoucherLinesPage e) { return _onGoToPage(e); });
    on<ChangeVoucherLinesPageSize>([this](ChangeVoucherLinesPageSize e) { return _onChangePageSize(e); });
    on<AddVoucherLine>([this](AddVoucherLine) { return addLine(VoucherLineColumns::accountCode); });
    on<BalanceVoucherLines>([this](BalanceVoucherLines e) { return _onBalance(e); });
    on<TypeVoucherLine>([this](TypeVoucherLine e) -> QCoro::Task<> {
        type(e);
        co_return;
    });
    on<PickVoucherLineAccount>([this](PickVoucherLineAccount e) -> QCoro::Task<> {
        pick(e);
        co_return;
    });
    on<CopyVoucherLineFromAbove>([this](CopyVoucherLineFromAbove e) -> QCoro::Task<> {
        copyFromAbove(e);
        co_return;
    });
    on<CancelVoucherLine>([this](CancelVoucherLine) -> QCoro::Task<> {
        cancel();
        co_return;
    });
}

// An exception out of a handler ends both busy flags so the form takes input again; lines, page
// and draft stay as they were.
void VoucherLinesBloc::onHandlerError(const QString& description) {
    VoucherLinesState next = state();
    next.loading = false;
    next.storing = false;
    next.refusal = description;
    publish(next);
}

// A reload brings new line objects, so the line number is the key that still finds a row; linear
// over the page.
int VoucherLinesBloc::rowOfNumber(int number) const {
    const VoucherLines& lines = state().lines;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i)->lineNumber == number) return i;
    return -1;
}

void VoucherLinesBloc::startEdit(int row, int focusColumn) {
    VoucherLinesState next = state();
    // Out-of-range rows and read-only vouchers are ignored without a message.
    if (next.readOnly || row < 0 || row >= next.lines.size()) return;
    // A new line left with nothing typed is no line: it goes, so that the
    // rows on show and the footer's count agree.
    const int leaving = next.editingRow;
    if (leaving >= 0 && leaving != row && leaving < next.lines.size() &&
        isUntouchedNew(*next.lines.at(leaving))) {
        // Removing shifts later rows up: leaving row 2 for row 5 opens what is then row 4.
        next.lines.removeAt(leaving);
        if (row > leaving) --row;
    }
    next.editingRow = row;
    // Editing starts from the line's stored values.
    next.draft = VoucherLineDraft::of(*next.lines.at(row));
    next.focusColumn = focusColumn;
    next.refusal.clear();
    // Counts every start of an edit, also when the same row is opened again.
    ++next.editSession;
    publish(next);
}

VoucherLinesState VoucherLinesBloc::taken(VoucherLinesState next, const AccountingVoucher& voucher) {
    next.lines = voucher.accountingVoucherLines;
    // Without a count from the server the page's own lines are the count.
    next.rowCount = voucher.accountingVoucherLinesCount.value_or(int(next.lines.size()));
    next.sumDebit = voucher.sumDebit.value_or(0);
    next.sumCredit = voucher.sumCredit.value_or(0);
    // A reply ends any edit; callers open a row again themselves.
    next.editingRow = -1;
    next.draft = {};
    // Keeps the page inside 1..pageCount: 45 rows at 20 a page turn page 5 into page 3;
    // storeEditedLine relies on this to reach the last page.
    if (next.pageIndex > next.pageCount()) next.pageIndex = next.pageCount();
    if (next.pageIndex < 1) next.pageIndex = 1;
    if (next.lines.isEmpty()) {
        // A voucher without lines shows its first line open to be typed
        // (one that cannot be changed shows none).
        next.rowCount = 0;
        next.sumDebit = 0;
        next.sumCredit = 0;
        if (!next.readOnly) {
            next.lines = {newLine(next.voucherID, 1)};
            next.editingRow = 0;
            next.focusColumn = VoucherLineColumns::accountCode;
            ++next.editSession;
        }
    }
    return next;
}

QCoro::Task<> VoucherLinesBloc::_onShow(ShowVoucherLines event) {
    // Taken before anything is awaited, so a loadPage still running for the previous voucher finds
    // its ticket outdated.
    ++pageRequest_;  // a page asked for the voucher shown before is not drawn
    VoucherLinesState next = state();
    const bool same = next.voucherID == event.voucherID;
    next.voucherID = event.voucherID;
    next.fiscalYearID = event.fiscalYearID;
    next.readOnly = event.readOnly;
    next.loading = false;
    next.refusal.clear();
    // Showing the same voucher again keeps its page unless a page size is given.
    if (!same || event.pageSize > 0) next.pageIndex = 1;
    if (event.pageSize > 0) next.pageSize = event.pageSize;
    AccountingVoucher voucher;
    voucher.voucherID = event.voucherID;
    voucher.accountingVoucherLines = event.lines;
    voucher.accountingVoucherLinesCount = event.rowCount;
    voucher.sumDebit = event.sumDebit;
    voucher.sumCredit = event.sumCredit;
    // The event's lines go through the same taken as a server reply, so counts, totals and the
    // empty voucher's first line are set alike.
    publish(taken(std::move(next), voucher));
    // A voucher answered to a store or a certification carries its first
    // page of 20: the page on show is then asked for.
    const VoucherLinesState& shown = state();
    const int first = (shown.pageIndex - 1) * shown.pageSize + 1;
    // No lines never asks for a page; lines starting at 1 while page 3 is kept, or 20 lines at a
    // page size of 10, do.
    if (!event.lines.isEmpty() &&
        (event.lines.first()->lineNumber != first || event.lines.size() > shown.pageSize))
        co_await loadPage();
}

QCoro::Task<bool> VoucherLinesBloc::loadPage() {
    // Any later request, or a new ShowVoucherLines, makes this reply outdated.
    const quint64 ticket = ++pageRequest_;
    VoucherLinesState loading = state();
    loading.loading = true;
    publish(loading);
    const int voucherID = loading.voucherID;
    const int fiscalYearID = loading.fiscalYearID;
    const int pageSize = loading.pageSize;
    const int page = std::max(1, loading.pageIndex);
    Outcome outcome;
    try {
        auto voucher = co_await repository_->refresh(voucherID, fiscalYearID, pageSize, page);
        // An empty reply counts as a failure with the page-not-loaded text.
        outcome =
            voucher ? Outcome{std::move(voucher), {}} : Outcome{nullptr, t(VoucherTexts::pageNotLoaded)};
    } catch (...) {
        outcome = {nullptr, describeFailure(std::current_exception())};
    }
    // Nothing is published for an outdated reply, not even the end of loading; the latest request
    // clears it.
    if (ticket != pageRequest_) co_return false;  // only the latest request is drawn
    // A failure keeps the rows on show and only ends loading with the message; a success clears
    // the message since it is empty.
    VoucherLinesState next = outcome.voucher ? taken(state(), *outcome.voucher) : state();
    next.loading = false;
    next.refusal = outcome.message;
    publish(next);
    co_return bool(outcome.voucher);
}

QCoro::Task<bool> VoucherLinesBloc::showPage(int page) {
    // The edited row is dropped without storing; callers await storeEditedLine first.
    VoucherLinesState next = state();
    next.pageIndex = page;
    next.editingRow = -1;
    next.draft = {};
    publish(next);
    co_return co_await loadPage();
}

QCoro::Task<bool> VoucherLinesBloc::storeEditedLine() {
    const VoucherLinesState& s = state();
    // No row is edited: nothing to store.
    if (s.editingRow < 0) co_return true;
    // A store already running answers false, so the caller does not move on.
    if (s.storing) co_return false;
    if (!s.hasUnsavedLine()) co_return true;
    const auto line = s.editedLine();
    const AccountingVoucherLine body = s.draft.appliedTo(*line);
    // A new line after the voucher's last one: the reply brings the last page.
    const bool appended = line->voucherLineID == 0 && line->lineNumber > s.rowCount;
    const int pageSize = s.pageSize;
    const int page = appended ? -1 : s.pageIndex;
    VoucherLinesState storing = s;
    storing.storing = true;
    storing.refusal.clear();
    publish(storing);
    // Taken after the store is published, so a page request made while it runs wins over this
    // reply.
    const quint64 ticket = ++pageRequest_;
    Outcome outcome;
    try {
        outcome =
            outcomeOf(co_await repository_->insertLine(body, pageSize, page), t(VoucherTexts::lineNotStored));
    } catch (...) {
        outcome = {nullptr, describeFailure(std::current_exception())};
    }
    // editingRow and the draft are left as they are.
    if (!outcome.voucher) {
        // Nothing was stored: the typed values stay, with the server's word.
        VoucherLinesState refused = state();
        refused.storing = false;
        refused.refusal = outcome.message;
        publish(refused);
        co_return false;
    }
    VoucherLinesState next;
    // The edit ends with the page unchanged; the later request draws the rows.
    if (ticket != pageRequest_) {  // a later page request draws the rows
        next = state();
        next.editingRow = -1;
        next.draft = {};
    } else {
        VoucherLinesState base = state();
        // The reply to a new last line is the last page.
        if (appended) base.pageIndex = std::numeric_limits<int>::max();
        next = taken(std::move(base), *outcome.voucher);
        next.loading = false;  // a page asked for before is not drawn now
    }
    next.storing = false;
    next.refusal.clear();
    publish(next);
    co_return true;
}

QCoro::Task<> VoucherLinesBloc::_onEdit(EditVoucherLine event) {
    const VoucherLinesState& s = state();
    if (s.busy() || s.readOnly || event.row < 0 || event.row >= s.lines.size()) co_return;
    // Asking for the row already edited does nothing, so its draft is kept.
    if (event.row == s.editingRow) co_return;
    const auto target = s.lines.at(event.row);
    // A refused store leaves the edit where it is.
    if (!co_await storeEditedLine()) co_return;
    // The store may have brought the page anew: find the row by its number.
    int at = int(state().lines.indexOf(target));
    if (at < 0) at = rowOfNumber(target->lineNumber);
    // The target may be gone from the page; then no row is opened.
    if (at >= 0) startEdit(at, event.focusColumn);
}

QCoro::Task<> VoucherLinesBloc::_onStore(StoreVoucherLine event) {
    const VoucherLinesState& s = state();
    if (s.busy() || s.editingRow < 0) co_return;
    // Taken before the store, which may bring the page anew.
    const int number = s.editedLine()->lineNumber;
    const int row = s.editingRow;
    if (!co_await storeEditedLine()) co_return;
    int at = rowOfNumber(number);
    if (!event.thenNext) {
        // Without thenNext the same row opens again with its stored values.
        if (at >= 0) startEdit(at, event.focusColumn);
        co_return;
    }
    const VoucherLinesState& now = state();
    // The stored line is not on the page now: the row it held, or the last row when the page is
    // shorter (row 7 of 5 rows gives 4).
    if (at < 0) at = std::min<int>(row, int(now.lines.size()) - 1);
    // Next row on the page; past the last row, a new line on the last page, else the first row of
    // the next page.
    if (at < now.lines.size() - 1) {
        startEdit(at + 1, event.focusColumn);
    } else if (now.pageIndex >= now.pageCount()) {
        co_await addLine(event.focusColumn);
    } else {
        if (co_await showPage(now.pageIndex + 1)) startEdit(0, event.focusColumn);
    }
}

QCoro::Task<> VoucherLinesBloc::addLine(int focusColumn) {
    if (state().busy() || state().readOnly) co_return;
    if (!co_await storeEditedLine()) co_return;
    // A failed load of the last page opens no line.
    if (state().pageIndex != state().pageCount()) {
        if (!co_await showPage(state().pageCount())) co_return;
    }
    VoucherLinesState next = state();
    // An untouched new line at the end is the row to fill; no second one.
    if (!next.lines.isEmpty() && isUntouchedNew(*next.lines.last())) {
        if (next.editingRow != next.lines.size() - 1) startEdit(int(next.lines.size()) - 1, focusColumn);
        co_return;
    }
    // Numbered after the last line shown, which is the voucher's last line since this is the last
    // page.
    const int number = next.lines.isEmpty() ? 1 : next.lines.last()->lineNumber + 1;
    next.lines.append(newLine(next.voucherID, number));
    // Published first because startEdit reads the appended line from state().
    publish(next);
    startEdit(int(next.lines.size()) - 1, focusColumn);
}

QCoro::Task<> VoucherLinesBloc::_onDelete(DeleteVoucherLine event) {
    const VoucherLinesState& s = state();
    // Only a running store or delete blocks; a page load does not.
    if (s.storing || s.readOnly || event.row < 0 || event.row >= s.lines.size()) co_return;
    const auto target = s.lines.at(event.row);
    // Deleting the edited row itself drops its draft without storing it.
    if (s.editingRow >= 0 && s.editingRow != event.row) {
        if (!co_await storeEditedLine()) co_return;
    }
    int row = int(state().lines.indexOf(target));
    // After a reload the same stored line is found by its ID.
    if (row < 0 && target->voucherLineID != 0)  // the store brought the page anew
        for (int i = 0; i < state().lines.size(); ++i)
            if (state().lines.at(i)->voucherLineID == target->voucherLineID) row = i;
    if (row < 0) co_return;
    // An unstored line is only removed from the page.
    if (target->voucherLineID == 0) {  // never stored: nothing to ask the server
        VoucherLinesState next = state();
        next.lines.removeAt(row);
        next.editingRow = -1;
        next.draft = {};
        next.refusal.clear();
        // An emptied page gets a new first line to type into.
        if (next.lines.isEmpty()) next.lines = {newLine(next.voucherID, 1)};
        publish(next);
        // The edit moves to the row above, or to the last row when the first row went.
        startEdit(row >= 1 ? row - 1 : int(next.lines.size()) - 1, VoucherLineColumns::accountCode);
        co_return;
    }
    VoucherLinesState deleting = state();
    // Decided before the call: the voucher's very last line on its last page.
    const bool lastOfVoucher = row == deleting.lines.size() - 1 && deleting.pageIndex == deleting.pageCount();
    const int pageSize = deleting.pageSize;
    const int page = deleting.pageIndex;
    deleting.storing = true;
    deleting.refusal.clear();
    publish(deleting);
    const quint64 ticket = ++pageRequest_;
    Outcome outcome;
    try {
        outcome = outcomeOf(co_await repository_->deleteLine(*target, pageSize, page),
                            t(VoucherTexts::lineNotDeleted));
    } catch (...) {
        outcome = {nullptr, describeFailure(std::current_exception())};
    }
    // An outdated reply leaves the message empty, since a drawn reply carried none; the later
    // request draws the rows.
    if (!outcome.voucher || ticket != pageRequest_) {
        VoucherLinesState next = state();
        next.storing = false;
        next.refusal = outcome.message;
        publish(next);
        co_return;
    }
    VoucherLinesState next = taken(state(), *outcome.voucher);
    // Keeps the view on the last page once its last line is gone, and inside the page count when
    // pages shrink.
    if (lastOfVoucher || next.pageIndex > next.pageCount()) next.pageIndex = next.pageCount();
    next.storing = false;
    next.loading = false;  // a page asked for before is not drawn now
    next.refusal.clear();
    publish(next);
    // taken opens the first line itself only when the voucher has no lines left; otherwise the row
    // above the deleted one opens, bounded by the reply's page.
    if (next.editingRow < 0)
        startEdit(row >= 1 ? std::min<int>(row - 1, int(next.lines.size()) - 1) : int(next.lines.size()) - 1,
                  VoucherLineColumns::accountCode);
}

QCoro::Task<> VoucherLinesBloc::_onMove(MoveVoucherLineEdit event) {
    const VoucherLinesState& s = state();
    if (s.busy() || s.editingRow < 0) co_return;
    // Taken before the store, which may bring the page anew.
    const int number = s.editedLine()->lineNumber;
    const int row = s.editingRow;
    if (!co_await storeEditedLine()) co_return;
    const VoucherLinesState& now = state();
    int at = rowOfNumber(number);
    if (at < 0) at = std::min<int>(row, int(now.lines.size()) - 1);
    const int last = int(now.lines.size()) - 1;
    switch (event.key) {
        case Qt::Key_Down:
            if (at < last) {
                startEdit(at + 1, event.focusColumn);
            } else if (now.pageIndex < now.pageCount()) {
                if (co_await showPage(now.pageIndex + 1)) startEdit(0, event.focusColumn);
            } else {
                co_await addLine(event.focusColumn);
            }
            break;
        case Qt::Key_Up:
            // On the first row of the first page Up stays on row 0.
            if (at > 0 || now.pageIndex <= 1) {
                startEdit(std::max(0, at - 1), event.focusColumn);
            } else {
                if (co_await showPage(now.pageIndex - 1))
                    startEdit(int(state().lines.size()) - 1, event.focusColumn);
            }
            break;
        case Qt::Key_PageDown:
            // PageDown and PageUp jump five rows and stay on the page.
            startEdit(std::min(last, at + 5), event.focusColumn);
            break;
        case Qt::Key_PageUp:
            startEdit(std::max(0, at - 5), event.focusColumn);
            break;
        // Other keys still store the edited row and move nothing.
        default:
            break;
    }
}

QCoro::Task<> VoucherLinesBloc::_onGoToPage(GoToVoucherLinesPage event) {
    // A page asked for while another loads wins: only its reply is drawn.
    const VoucherLinesState& s = state();
    // Pages out of range are ignored; a load running meanwhile does not block.
    if (event.page < 1 || event.page > s.pageCount() || s.storing) co_return;
    // Leaving a row being edited by page keys keeps a row in edit on the new page.
    const bool editing = s.editingRow >= 0 && !s.readOnly;
    if (!co_await storeEditedLine()) co_return;
    if (co_await showPage(event.page) && editing && state().editingRow < 0)
        startEdit(0, VoucherLineColumns::accountCode);
}

QCoro::Task<> VoucherLinesBloc::_onChangePageSize(ChangeVoucherLinesPageSize event) {
    if (state().storing || event.size <= 0) co_return;
    if (!co_await storeEditedLine()) co_return;
    VoucherLinesState next = state();
    next.pageSize = event.size;
    // Back to the first page, as the pages are counted anew.
    next.pageIndex = 1;
    next.editingRow = -1;
    next.draft = {};
    publish(next);
    co_await loadPage();
}

QCoro::Task<> VoucherLinesBloc::_onBalance(BalanceVoucherLines) {
    // A balanced voucher gets no line.
    if (state().busy() || state().readOnly || state().sumDebit == state().sumCredit) co_return;
    if (!co_await storeEditedLine()) co_return;
    // The balancing line goes after the voucher's last line, on the last page.
    if (state().pageIndex != state().pageCount()) {
        if (!co_await showPage(state().pageCount())) co_return;
    }
    VoucherLinesState next = state();
    // Numbered after the voucher's last line.
    auto line = newLine(next.voucherID, next.rowCount + 1);
    // Debit 1,000 and credit 400 give a credit of 600 and a debit of 0.
    line->credit = std::max<qint64>(0, next.sumDebit - next.sumCredit);
    line->debit = std::max<qint64>(0, next.sumCredit - next.sumDebit);
    // An untouched new line at the end gives way to the balancing line.
    if (!next.lines.isEmpty() && isUntouchedNew(*next.lines.last())) next.lines.removeLast();
    next.lines.append(line);
    // The dropped row may have been the edited one, so no row counts as left; the balancing line
    // is then not removed by startEdit.
    next.editingRow = -1;
    publish(next);
    // The draft takes the line's amounts, so it counts as unsaved until stored.
    startEdit(int(next.lines.size()) - 1, VoucherLineColumns::accountCode);
}

void VoucherLinesBloc::type(const TypeVoucherLine& event) {
    VoucherLinesState next = state();
    if (next.editingRow < 0 || next.storing) return;
    // The account column is not typed here; pick sets it.
    switch (event.column) {
        case VoucherLineColumns::description:
            next.draft.description = event.text;
            break;
        case VoucherLineColumns::debit:
            // An amount that is not whole rials is taken as 0.
            next.draft.debit = rialsOf(event.text);
            break;
        case VoucherLineColumns::credit:
            next.draft.credit = rialsOf(event.text);
            break;
        default:
            // Other columns publish nothing.
            return;
    }
    publish(next);
}

void VoucherLinesBloc::pick(const PickVoucherLineAccount& event) {
    VoucherLinesState next = state();
    // A null account is ignored.
    if (next.editingRow < 0 || next.storing || !event.account) return;
    next.draft.account = event.account;
    next.draft.accountID = event.account->accountID;
    publish(next);
}

void VoucherLinesBloc::copyFromAbove(const CopyVoucherLineFromAbove& event) {
    VoucherLinesState next = state();
    // The first row has no row above.
    if (next.editingRow < 1 || next.storing) return;
    // The stored values of the row above, not what is shown for it.
    const VoucherLineDraft above = VoucherLineDraft::of(*next.lines.at(next.editingRow - 1));
    VoucherLineDraft& draft = next.draft;
    switch (event.column) {
        case VoucherLineColumns::accountCode:
            draft.account = above.account;
            draft.accountID = above.accountID;
            break;
        case VoucherLineColumns::description:
            draft.description = above.description;
            break;
        case VoucherLineColumns::debit:
            draft.debit = above.debit;
            break;
        case VoucherLineColumns::credit:
            draft.credit = above.credit;
            break;
        default:
            // -1, and any column without its own case, copies the whole row, account included.
            draft = above;
            break;
    }
    publish(next);
}

void VoucherLinesBloc::cancel() {
    VoucherLinesState next = state();
    const auto line = next.editedLine();
    if (!line || next.storing) return;
    // The edit stays open with the stored values.
    next.draft = VoucherLineDraft::of(*line);
    next.refusal.clear();
    publish(next);
}
