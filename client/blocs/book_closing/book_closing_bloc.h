#pragma once

#include <memory>

#include "blocs/bloc.h"
#include "blocs/book_closing/book_closing_event.h"
#include "blocs/book_closing/book_closing_state.h"

class BookClosingRepository;

// Closing a book's year, reopening it and its lock. One call at a time: an
// event that comes while one is under way is dropped, so a second click
// never closes twice. A preview asked for again replaces the one on show.
class BookClosingBloc : public Bloc<BookClosingState> {
public:
    explicit BookClosingBloc(std::shared_ptr<BookClosingRepository> repository);

private:
    QCoro::Task<> _onPreview(LoadClosingPreview event);
    QCoro::Task<> _onClose(CloseBook event);
    QCoro::Task<> _onReopen(ReopenBook event);
    QCoro::Task<> _onLock(LockBook event);
    void publishFailure(const QString& message);

    std::shared_ptr<BookClosingRepository> repository_;
};
