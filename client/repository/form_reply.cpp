#include "repository/form_reply.h"

QString serverMessageOf(const ApiFailure& failure) {
    if (!failure.response()) return {};
    QString message;
    try {
        kjson::parseObject(failure.response()->body, [&](const JsonValue& json) {
            message = kjson::optionalText(json, "message").value_or(QString());
        });
    } catch (const std::exception&) {
        return {};  // not an envelope
    }
    return message.trimmed();
}

QCoro::Task<ApiResponse> getOrExplain(HttpClient& http, QString path, QString fallback) {
    co_return co_await getOrExplain(http, ApiRequest::get(std::move(path)), std::move(fallback));
}

QCoro::Task<ApiResponse> getOrExplain(HttpClient& http, ApiRequest request, QString fallback) {
    ApiResponse response;
    try {
        response = co_await http.send(std::move(request));
    } catch (const ApiFailure& failure) {
        if (failure.kind() != ApiFailure::Kind::badResponse || !failure.response()) throw;
        const QString message = serverMessageOf(failure);
        throw ApiFailure(ApiFailure::Kind::badResponse, message.isEmpty() ? fallback : message,
                         failure.response());
    }
    if (response.statusCode != 200) throw ApiFailure(ApiFailure::Kind::badResponse, fallback, response);
    co_return response;
}
