/*
 * Runs the year-end requests for one book against the repository and publishes each step as a new
 * BookClosingState. Every handler follows the same path: drop the event if busy() is true, publish
 * a state with its in-progress flag raised and the old message cleared, await the repository, then
 * publish the answer with the flag lowered. A thrown failure goes to publishFailure instead.
 * Because the busy check comes before anything is published, a request is only sent when no
 * earlier one is still awaiting its answer.
 */
#include "blocs/book_closing/book_closing_bloc.h"

#include "blocs/book_closing/book_closing_texts.h"
#include "repository/book_closing_repository.h"

namespace {

// Fills only the two fields every request shares; each handler then sets its own extra field
// (result account or lock date).
BookClosingRequest requestOf(int tenantID, int fiscalYearID) {
    BookClosingRequest request;
    request.tenantID = tenantID;
    request.fiscalYearID = fiscalYearID;
    return request;
}

}  // namespace

// on<> ties each event type to its handler; the handler's task is what the base Bloc runs when
// that event is added.
BookClosingBloc::BookClosingBloc(std::shared_ptr<BookClosingRepository> repository)
    : Bloc<BookClosingState>(BookClosingState{}), repository_(std::move(repository)) {
    on<LoadClosingPreview>([this](LoadClosingPreview e) { return _onPreview(e); });
    on<CloseBook>([this](CloseBook e) { return _onClose(e); });
    on<ReopenBook>([this](ReopenBook e) { return _onReopen(e); });
    on<LockBook>([this](LockBook e) { return _onLock(e); });
}

// Lowers both flags so busy() is false again and the next event is accepted. Preview, done and
// year keep their last values, so a failure does not blank what is on show.
void BookClosingBloc::publishFailure(const QString& message) {
    BookClosingState next = state();
    next.isLoading = false;
    next.isClosing = false;
    next.messageType = MessageType::error;
    next.message = message;
    publish(next);
}

QCoro::Task<> BookClosingBloc::_onPreview(LoadClosingPreview event) {
    // Dropped rather than queued: an event added while a request runs is lost, not deferred.
    if (state().busy()) co_return;
    BookClosingState loading = state();
    loading.isLoading = true;
    loading.message.clear();
    publish(loading);
    auto request = requestOf(event.tenantID, event.fiscalYearID);
    request.resultAccountID = event.resultAccountID;
    try {
        // Held as a shared pointer to const, so the defaulted operator== on the state compares
        // pointers and each new answer counts as a change for subscribers.
        auto preview = std::make_shared<const BookClosingPreview>(co_await repository_->preview(request));
        // Starts again from state() after the await rather than from `loading`, so it builds on
        // the state as it stands when the answer arrives.
        BookClosingState next = state();
        next.isLoading = false;
        next.preview = preview;
        // The book's closed and lock state comes along with the preview, so `year` follows
        // whichever answer arrived last.
        next.year = preview->fiscalYear;
        publish(next);
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> BookClosingBloc::_onClose(CloseBook event) {
    if (state().busy()) co_return;
    BookClosingState closing = state();
    closing.isClosing = true;
    closing.message.clear();
    publish(closing);
    auto request = requestOf(event.tenantID, event.fiscalYearID);
    request.resultAccountID = event.resultAccountID;
    try {
        auto done = std::make_shared<const BookClosingDone>(co_await repository_->close(request));
        BookClosingState next = state();
        next.isClosing = false;
        // This is the only place `done` is set; the dialog accepts when it sees it change.
        next.done = done;
        next.year = done->fiscalYear;
        next.messageType = MessageType::success;
        next.message = QString::fromUtf16(BookClosingTexts::closed);
        publish(next);
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> BookClosingBloc::_onReopen(ReopenBook event) {
    if (state().busy()) co_return;
    BookClosingState loading = state();
    loading.isLoading = true;
    loading.message.clear();
    publish(loading);
    try {
        auto year = std::make_shared<const AccountingFiscalYear>(
            co_await repository_->reopen(requestOf(event.tenantID, event.fiscalYearID)));
        BookClosingState next = state();
        next.isLoading = false;
        next.year = year;
        // The preview is dropped; `done` is not touched here.
        next.preview.reset();
        next.messageType = MessageType::success;
        next.message = QString::fromUtf16(BookClosingTexts::reopened);
        publish(next);
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}

QCoro::Task<> BookClosingBloc::_onLock(LockBook event) {
    if (state().busy()) co_return;
    BookClosingState loading = state();
    loading.isLoading = true;
    loading.message.clear();
    publish(loading);
    auto request = requestOf(event.tenantID, event.fiscalYearID);
    request.lockDate = event.day;
    try {
        auto year = std::make_shared<const AccountingFiscalYear>(co_await repository_->lock(request));
        BookClosingState next = state();
        next.isLoading = false;
        next.year = year;
        next.messageType = MessageType::success;
        // The wording follows the answer, not the request: a returned lockDate means locked, none
        // means unlocked.
        next.message =
            QString::fromUtf16(year->lockDate ? BookClosingTexts::locked : BookClosingTexts::unlocked);
        publish(next);
    } catch (...) {
        publishFailure(describeFailure(std::current_exception()));
    }
}
