/*
 * Sends the account review calls: browsing accounts with their sums, and loading and saving a
 * balance sheet layout. Each reply is parsed with kjson and first passed through requireSuccess,
 * so a body whose "succeded" field is false throws an ApiFailure even under status 200. Only then
 * is it read into the returned rows. A layout goes out as two nested JSON arrays of account IDs
 * and comes back as lists of AccountingCode records that keep each line's position.
 */
#include "repository/account_review_repository.h"

#include <algorithm>

#include "repository/api_client.h"

using namespace Qt::StringLiterals;

namespace {

// One column becomes an array of lines, each an array of account IDs; an empty line stays [] so
// line positions survive.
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
    // A refusal needs the field present and reading false; when the field is absent the reply
    // passes, and an empty message is replaced by "succeded: false".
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
    // A column is blank when every line is empty, so both an empty column and one of two empty
    // lines give true.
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

namespace {

// A column of a stored layout: a list of lines, each a list of accounts.
AccountReviewRepository::LayoutColumn readLayoutColumn(const JsonValue& obj, const char* key) {
    AccountReviewRepository::LayoutColumn column;
    const JsonValue* lines = kjson::find(obj, key);
    // An absent or null key gives an empty column; any other value that is not a list fails the
    // whole parse.
    if (!lines || kjson::isNull(*lines)) return column;
    if (!kjson::isArray(*lines)) kjson::fail(key, "a list is required");
    for (qsizetype i = 0; i < kjson::arraySize(*lines); ++i) {
        const JsonValue& line = kjson::arrayAt(*lines, i);
        QList<std::shared_ptr<AccountingCode>> accounts;
        // A null line still appends an empty account list, so later lines keep their positions:
        // [[a], null, [b]] gives three lines with the middle one empty.
        if (!kjson::isNull(line)) {
            if (!kjson::isArray(line)) kjson::fail(key, "a list of lists is required");
            for (qsizetype j = 0; j < kjson::arraySize(line); ++j) {
                const JsonValue& item = kjson::requireObject(kjson::arrayAt(line, j), key);
                auto account = std::make_shared<AccountingCode>();
                // accountID and tenantID must be present as integers; code and name may be
                // missing.
                account->accountID = kjson::requiredInt(item, "accountID");
                account->tenantID = kjson::requiredInt(item, "tenantID");
                account->accountCode = kjson::textOr(item, "accountCode");
                account->accountName = kjson::textOr(item, "accountName");
                accounts.append(std::move(account));
            }
        }
        column.append(std::move(accounts));
    }
    return column;
}

}  // namespace

QCoro::Task<AccountReviewRepository::BalanceLoad> AccountReviewRepository::loadBalance(
    AccountingBalanceId id) {
    const ApiResponse response = co_await api_->http().post(u"/api/account/loadbalance"_s, id.toJsonText());
    BalanceLoad load;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        requireSuccess(json);
        const JsonValue* obj = kjson::find(json, "obj");
        // Unlike the other calls, a null or absent "obj" fails here, since rows and layout are
        // both read from inside it.
        if (!obj || kjson::isNull(*obj)) kjson::fail("obj", "an object is required");
        const JsonValue& object = kjson::requireObject(*obj, "obj");
        load.rows = kjson::listOrEmpty<BalanceData>(object, "rows");
        load.firstColumn = readLayoutColumn(object, "firstColumn");
        load.secondColumn = readLayoutColumn(object, "secondColumn");
    });
    co_return load;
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
