#include "repository/fiscal_year_repository.h"

#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

namespace {
QString notFound() {
    return QString::fromUtf16(RepositoryTexts::fiscalYearNotFound);
}
}  // namespace

FiscalYearRepository::FiscalYearRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<FiscalYearRepository::Reply> FiscalYearRepository::create(int tenantID) {
    const ApiResponse response =
        co_await getOrExplain(api_->http(), u"/api/fiscalyear/create/%1"_s.arg(tenantID), notFound());
    co_return Reply::decode(response.body);
}

QCoro::Task<FiscalYearRepository::Reply> FiscalYearRepository::insert(
    std::shared_ptr<const AccountingFiscalYear> record) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/fiscalyear/insert"_s, record->toJsonText());
    co_return Reply::decode(response.body);
}

QCoro::Task<FiscalYearRepository::Reply> FiscalYearRepository::update(
    std::shared_ptr<const AccountingFiscalYear> record) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/fiscalyear/update"_s, record->toJsonText());
    co_return Reply::decode(response.body);
}

QCoro::Task<FiscalYearRepository::Reply> FiscalYearRepository::deleteYear(int fiscalYearID, int tenantID) {
    const ApiResponse response = co_await getOrExplain(
        api_->http(), u"/api/fiscalyear/delete/%1/%2"_s.arg(fiscalYearID).arg(tenantID), notFound());
    co_return Reply::decode(response.body);
}

QCoro::Task<FiscalYearRepository::Reply> FiscalYearRepository::refresh(int fiscalYearID, int tenantID) {
    const ApiResponse response = co_await getOrExplain(
        api_->http(), u"/api/fiscalyear/refresh/%1/%2"_s.arg(fiscalYearID).arg(tenantID), notFound());
    co_return Reply::decode(response.body);
}
