#include "repository/dashboard_repository.h"

#include "repository/api_client.h"
#include "repository/form_reply.h"

using namespace Qt::StringLiterals;

DashboardRepository::DashboardRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<DashboardFigures> DashboardRepository::figures(DashboardParams params) {
    const ApiResponse response = co_await api_->http().post(u"/api/dashboard/figures"_s, params.toJsonText());
    co_return readSucceededObject<DashboardFigures>(response.body, &readDashboardFigures);
}

QCoro::Task<> DashboardRepository::chooseAccounts(DashboardAccountsChoice choice) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/dashboard/accounts"_s, choice.toJsonText());
    // The reply is the choice as stored (a list); the figures are read again after it.
    kjson::parseObject(response.body, [](const JsonValue& json) {
        if (!kjson::requiredBool(json, "succeded"))
            throw ApiFailure(ApiFailure::Kind::badResponse, kjson::textOr(json, "message"));
    });
}
