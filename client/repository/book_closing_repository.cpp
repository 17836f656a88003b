#include "repository/book_closing_repository.h"

#include "repository/api_client.h"
#include "repository/form_reply.h"

using namespace Qt::StringLiterals;

BookClosingRepository::BookClosingRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<BookClosingPreview> BookClosingRepository::preview(BookClosingRequest request) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/fiscalyear/closingpreview"_s, request.toJsonText());
    co_return readSucceededObject<BookClosingPreview>(response.body, &readBookClosingPreview);
}

QCoro::Task<BookClosingDone> BookClosingRepository::close(BookClosingRequest request) {
    const ApiResponse response = co_await api_->http().post(u"/api/fiscalyear/close"_s, request.toJsonText());
    co_return readSucceededObject<BookClosingDone>(response.body, &readBookClosingDone);
}

QCoro::Task<AccountingFiscalYear> BookClosingRepository::reopen(BookClosingRequest request) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/fiscalyear/reopen"_s, request.toJsonText());
    co_return readSucceededObject<AccountingFiscalYear>(response.body, &AccountingFiscalYear::read);
}

QCoro::Task<AccountingFiscalYear> BookClosingRepository::lock(BookClosingRequest request) {
    const ApiResponse response = co_await api_->http().post(u"/api/fiscalyear/lock"_s, request.toJsonText());
    co_return readSucceededObject<AccountingFiscalYear>(response.body, &AccountingFiscalYear::read);
}
