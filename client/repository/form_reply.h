#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "datamodel/json_read.h"
#include "repository/api_request.h"

// The envelope of an entity call: {"succeded", "message", "obj"}.
template <class T>
struct FormReply {
    bool succeded = false;
    QString message;
    std::shared_ptr<T> obj;  // none when "obj" is null or missing

    static FormReply decode(const QByteArray& body) {
        FormReply reply;
        kjson::parseObject(body, [&](const JsonValue& json) {
            reply.succeded = kjson::requiredBool(json, "succeded");
            reply.message = kjson::requiredText(json, "message");
            reply.obj = kjson::optionalRecord<T>(json, "obj");
        });
        return reply;
    }
};

// The "obj" of an envelope that succeeded, read by `read`; a refusal sent
// with status 200 throws an ApiFailure with the server's message.
template <class T>
T readSucceededObject(const QByteArray& body, T (*read)(const JsonValue&)) {
    T out;
    kjson::parseObject(body, [&](const JsonValue& json) {
        if (kjson::find(json, "succeded") && !kjson::boolOr(json, "succeded", true)) {
            const QString message = kjson::textOr(json, "message");
            throw ApiFailure(ApiFailure::Kind::badResponse,
                             message.isEmpty() ? QStringLiteral("succeded: false") : message);
        }
        const JsonValue* obj = kjson::find(json, "obj");
        if (!obj || kjson::isNull(*obj)) kjson::fail("obj", "an object is required");
        out = read(kjson::requireObject(*obj, "obj"));
    });
    return out;
}

// The server's own message of a refused reply, or "" when it sent none.
QString serverMessageOf(const ApiFailure& failure);

// Sends a GET whose refusal (a status outside 2xx) is shown to the user:
// the server's message when it sent one, else `fallback`. A reply other
// than 200 that is not a refusal is reported with `fallback` as well.
QCoro::Task<ApiResponse> getOrExplain(HttpClient& http, QString path, QString fallback);
// The same for a request built by the caller (a path already percent-encoded).
QCoro::Task<ApiResponse> getOrExplain(HttpClient& http, ApiRequest request, QString fallback);
