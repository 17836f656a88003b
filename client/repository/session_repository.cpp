/*
 * Fetches the user's roles and a role's permission levels as {"success","list"} replies, and keeps
 * the last menu entry, role and book in QSettings. Both fetches share decodeList. It rejects any
 * status but 200 with the connection-error text, then reads the list, taking a refusal as an empty
 * list only when asked to. setScope hands the tenant and book on to the ApiClient for the requests
 * that follow.
 */
#include "repository/session_repository.h"

#include <QSettings>

#include "datamodel/json_read.h"
#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

namespace {

// {"success", "list"}: the list when `success` is true; none on a refusal,
// which must then carry no list to read.
template <class T>
struct ListReply {
    bool success = false;
    std::optional<QList<std::shared_ptr<T>>> list;

    // With refusalIsEmpty, success is read first and the list only when it is true. Without it,
    // success is not read and the list is required, so a body without a list fails the parse.
    static ListReply read(const JsonValue& json, bool refusalIsEmpty) {
        ListReply reply;
        if (refusalIsEmpty) {
            reply.success = kjson::requiredBool(json, "success");
            if (reply.success) reply.list = kjson::requiredList<T>(json, "list");
        } else {
            reply.list = kjson::requiredList<T>(json, "list");
        }
        return reply;
    }
};

template <class T>
QList<std::shared_ptr<T>> decodeList(const ApiResponse& response, bool refusalIsEmpty) {
    if (response.statusCode != 200)
        throw ApiFailure(ApiFailure::Kind::badResponse, QString::fromUtf16(RepositoryTexts::connectionError),
                         response);
    std::optional<ListReply<T>> reply;
    kjson::parseObject(response.body,
                       [&](const JsonValue& json) { reply = ListReply<T>::read(json, refusalIsEmpty); });
    // A refusal leaves list unset, and that comes back as an empty list.
    return reply->list.value_or(QList<std::shared_ptr<T>>{});
}

std::optional<int> storedInt(const QString& key) {
    const QVariant value = QSettings().value(key);
    bool ok = false;
    const int number = value.toInt(&ok);
    // A missing key, or a value that does not convert to int such as a stored "abc", gives nothing
    // instead of 0.
    if (!value.isValid() || !ok) return std::nullopt;
    return number;
}

}  // namespace

SessionRepository::SessionRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<std::shared_ptr<OrgChartPosition>>> SessionRepository::fetchPositions() {
    const ApiResponse response = co_await api_->http().get(u"/api/auth/pos"_s);
    co_return decodeList<OrgChartPosition>(response, true);
}

QCoro::Task<QList<std::shared_ptr<PermissionLevel>>> SessionRepository::fetchPermissions(
    int positionID, bool refusalIsEmpty) {
    const ApiResponse response =
        co_await api_->http().get(u"/api/auth/perm/"_s + QString::number(positionID));
    co_return decodeList<PermissionLevel>(response, refusalIsEmpty);
}

QString SessionRepository::lastMenuKey() const {
    return QSettings().value(lastMenuKeyName).toString();
}

void SessionRepository::saveLastMenuKey(const QString& key) {
    QSettings settings;
    settings.setValue(lastMenuKeyName, key);
    // sync writes the menu key to storage at once instead of leaving it to a later flush by
    // QSettings.
    settings.sync();
}

std::optional<int> SessionRepository::lastRoleID() const {
    return storedInt(lastRoleKeyName);
}

void SessionRepository::saveLastRoleID(int positionID) {
    QSettings().setValue(lastRoleKeyName, positionID);
}

std::optional<int> SessionRepository::lastFiscalYearID() const {
    return storedInt(lastBookKeyName);
}

void SessionRepository::saveLastFiscalYearID(int fiscalYearID) {
    QSettings().setValue(lastBookKeyName, fiscalYearID);
}

void SessionRepository::setScope(std::optional<int> tenantID, std::optional<int> fiscalYearID) {
    api_->setScope(tenantID, fiscalYearID);
}
