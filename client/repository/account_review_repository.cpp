#include "repository/account_review_repository.h"

#include <algorithm>

#include "repository/api_client.h"

using namespace Qt::StringLiterals;

namespace {

void writeColumn(JsonWriter& out, const QList<QList<AccountingCodeId>>& column) {
    out.beginArray();
    for (const auto& line : column) {
        out.beginArray();
        for (const auto& id : line) id.writeJson(out);
        out.endArray();
    }
    out.endArray();
}

// A refusal the server sent with status 200 still is a refusal.
void requireSuccess(const JsonValue& json) {
    if (kjson::find(json, "succeded") && !kjson::boolOr(json, "succeded", true)) {
        const QString message = kjson::textOr(json, "message");
        throw ApiFailure(ApiFailure::Kind::badResponse, message.isEmpty() ? u"succeded: false"_s : message);
    }
}

}  // namespace

void AccountingBalancePayload::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("firstColumn");
    writeColumn(out, firstColumn);
    out.key("secondColumn");
    writeColumn(out, secondColumn);
    out.endObject();
}

bool AccountingBalancePayload::isEmpty() const {
    const auto blank = [](const QList<QList<AccountingCodeId>>& column) {
        return std::all_of(column.begin(), column.end(), [](const auto& line) { return line.isEmpty(); });
    };
    return blank(firstColumn) && blank(secondColumn);
}

AccountReviewRepository::AccountReviewRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AccountReviewRepository::BrowsRows> AccountReviewRepository::brows(
    AccountBrowsPayloadParams params) {
    const ApiResponse response = co_await api_->http().post(u"/api/accvoucher/brows"_s, params.toJsonText());
    BrowsRows rows;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        requireSuccess(json);
        rows = kjson::listOrEmpty<AccountBrows>(json, "obj");
    });
    co_return rows;
}

QCoro::Task<AccountReviewRepository::BalanceRows> AccountReviewRepository::loadBalance(
    AccountingBalanceId id) {
    const ApiResponse response = co_await api_->http().post(u"/api/account/loadbalance"_s, id.toJsonText());
    BalanceRows rows;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        requireSuccess(json);
        const JsonValue* obj = kjson::find(json, "obj");
        if (!obj || kjson::isNull(*obj)) kjson::fail("obj", "an object is required");
        rows = kjson::listOrEmpty<BalanceData>(kjson::requireObject(*obj, "obj"), "rows");
    });
    co_return rows;
}

QCoro::Task<AccountReviewRepository::BalanceRows> AccountReviewRepository::saveBalance(
    AccountingBalancePayload payload) {
    const ApiResponse response =
        co_await api_->http().post(u"/api/account/savebalance"_s, jsonTextOf(payload));
    BalanceRows rows;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        requireSuccess(json);
        rows = kjson::listOrEmpty<BalanceData>(json, "obj");
    });
    co_return rows;
}
