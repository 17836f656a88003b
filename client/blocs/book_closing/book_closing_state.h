#pragma once

#include <QString>
#include <memory>

#include "blocs/base_state.h"
#include "datamodel/book_closing.h"

// The year-end work on one book: the closing's preview, the closing made,
// and the book's lock and closed state as the server last answered them.
struct BookClosingState {
    bool isLoading = false;  // a preview, a lock or a reopening under way
    bool isClosing = false;  // the closing itself
    std::shared_ptr<const BookClosingPreview> preview;
    std::shared_ptr<const BookClosingDone> done;  // set once, by a closing that succeeded
    std::shared_ptr<const AccountingFiscalYear> year;
    MessageType messageType = MessageType::info;
    QString message;

    bool busy() const { return isLoading || isClosing; }
    friend bool operator==(const BookClosingState&, const BookClosingState&) = default;
};
