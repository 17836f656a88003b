/*
 * Wraps the server's goods-and-services calls. Each GET puts the code in the path as one trimmed,
 * percent-encoded segment and goes through getOrExplain, so a refusal reaches the user as the
 * server's message or the material-not-found text. The two saves POST a MaterialSaveRequest, whose
 * JSON is the material's own object with the group code spliced in. Replies are decoded into the
 * FormReply envelope, or into MaterialCheckReply for checkExists.
 */
#include "repository/material_repository.h"

#include <QUrl>

#include "repository/api_client.h"
#include "repository/repository_texts.h"

using namespace Qt::StringLiterals;

void MaterialSaveRequest::writeJson(JsonWriter& out) const {
    // The material's keys in its own order, then the group.
    JsonWriter inner;
    material->writeJson(inner);
    QByteArray text = inner.take();
    // Relies on the material's writer ending its object with one '}'. Chopping it and appending
    // the group keeps one flat object: {"code":"A1"} with group 5 becomes
    // {"code":"A1","materialGroupCode":5}, and with no group it ends in null.
    text.chop(1);  // the closing brace: the group joins the same object
    out.rawValue(text.append(",\"materialGroupCode\":")
                     .append(materialGroupCode ? QByteArray::number(*materialGroupCode) : "null")
                     .append('}'));
}

MaterialRepository::MaterialRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QString MaterialRepository::codeSegment(const QString& code) {
    const QString trimmed = code.trimmed();
    // An empty or blank code becomes "-", the segment that refresh reads as asking for the
    // material to show first.
    if (trimmed.isEmpty()) return u"-"_s;
    return QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
}

QCoro::Task<ApiResponse> MaterialRepository::get(QString encodedPath, QUrlQuery query) {
    ApiRequest request;
    request.path = std::move(encodedPath);
    request.query = std::move(query);
    // Marks the path as already encoded, so the %XX sequences that codeSegment produced are sent
    // as they are.
    request.encodedPath = true;
    co_return co_await getOrExplain(api_->http(), std::move(request),
                                    QString::fromUtf16(RepositoryTexts::materialNotFound));
}

QCoro::Task<MaterialRepository::Reply> MaterialRepository::create(int tenantID) {
    const ApiResponse response = co_await get(u"/api/material/create/%1"_s.arg(tenantID));
    co_return Reply::decode(response.body);
}

QCoro::Task<MaterialRepository::Reply> MaterialRepository::insert(MaterialSaveRequest request) {
    const ApiResponse response = co_await api_->http().post(u"/api/material/insert"_s, jsonTextOf(request));
    co_return Reply::decode(response.body);
}

QCoro::Task<MaterialRepository::Reply> MaterialRepository::update(MaterialSaveRequest request) {
    const ApiResponse response = co_await api_->http().post(u"/api/material/update"_s, jsonTextOf(request));
    co_return Reply::decode(response.body);
}

QCoro::Task<MaterialRepository::Reply> MaterialRepository::deleteMaterial(QString code, int tenantID) {
    const ApiResponse response =
        co_await get(u"/api/material/delete/"_s + codeSegment(code) + u'/' + QString::number(tenantID));
    co_return Reply::decode(response.body);
}

QCoro::Task<MaterialCheckReply> MaterialRepository::checkExists(QString code, int tenantID, int pointID) {
    const ApiResponse response = co_await get(u"/api/material/checkexists/"_s + codeSegment(code) + u'/' +
                                              QString::number(tenantID) + u'/' + QString::number(pointID));
    MaterialCheckReply reply;
    kjson::parseObject(response.body, [&](const JsonValue& json) {
        reply.succeded = kjson::requiredBool(json, "succeded");
        reply.result = kjson::requiredInt(json, "result");
        // Only a succeeded result of 100 or 20 must carry a record, and its absence fails the
        // parse. A result of 10, or a refusal, leaves obj empty.
        if (reply.succeded && (reply.result == MaterialCheckReply::heldByTenant ||
                               reply.result == MaterialCheckReply::heldElsewhere)) {
            reply.obj = kjson::optionalRecord<TenantMaterial>(json, "obj");
            if (!reply.obj) kjson::fail("obj", "a record is required");
        }
    });
    co_return reply;
}

QCoro::Task<MaterialRepository::Reply> MaterialRepository::refresh(QString code, int tenantID,
                                                                   std::optional<int> materialType) {
    QUrlQuery query;
    // The item is added only when a kind is given, so a refresh without one sends an empty query.
    if (materialType) query.addQueryItem(u"materialType"_s, QString::number(*materialType));
    const ApiResponse response = co_await get(
        u"/api/material/refresh/"_s + codeSegment(code) + u'/' + QString::number(tenantID), std::move(query));
    co_return Reply::decode(response.body);
}
