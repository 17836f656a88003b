#include "repository/api_client.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>

#include "repository/client_settings.h"
#include "services/login_storage_service.h"

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;

namespace {

std::unique_ptr<HttpClient>& mainClient() {
    static std::unique_ptr<HttpClient> client;
    return client;
}

std::unique_ptr<HttpClient>& renewalClient() {
    static std::unique_ptr<HttpClient> client;
    return client;
}

std::optional<Interceptor>& installedInterceptor() {
    static std::optional<Interceptor> interceptor;
    return interceptor;
}

// Built outside the coroutine: GCC 12 miscompiles brace lists inside co_await.
QJsonObject refreshRequestBody(const QString& refreshToken) {
    QJsonObject body;
    body.insert(u"refreshToken"_s, refreshToken);
    return body;
}

int retryCount(const ApiRequest& request) {
    return request.extras.value(ApiClient::retryExtra, 0).toInt();
}

}  // namespace

HttpClient& ApiClient::client() {
    auto& client = mainClient();
    if (!client) {
        client = std::make_unique<HttpClient>(HttpClient::Options{
            .baseUrl = client_settings::baseUrl(),
            .connectTimeout = 100s,
            .receiveTimeout = 200s,
            .extraCaCertificates = client_settings::extraCaCertificates(),
        });
        if (installedInterceptor()) client->interceptors().append(*installedInterceptor());
    }
    return *client;
}

HttpClient& ApiClient::refreshClient() {
    auto& client = renewalClient();
    if (!client) {
        client = std::make_unique<HttpClient>(HttpClient::Options{
            .baseUrl = client_settings::baseUrl(),
            .connectTimeout = std::nullopt,
            .receiveTimeout = std::nullopt,
            .extraCaCertificates = client_settings::extraCaCertificates(),
        });
    }
    return *client;
}

void ApiClient::init() {
    Interceptor interceptor{.onRequest = &ApiClient::_onRequest, .onError = &ApiClient::_onError};
    installedInterceptor() = interceptor;
    // A client made before init gets the pair now; one made later gets it on creation.
    if (mainClient()) mainClient()->interceptors().append(interceptor);
}

void ApiClient::reset() {
    mainClient().reset();
    renewalClient().reset();
    installedInterceptor().reset();
    _retryQueue.clear();
    isRefreshing = false;
}

QCoro::Task<ApiRequest> ApiClient::_onRequest(ApiRequest request) {
    const std::optional<QString> token = co_await LoginStorageService().getAccessToken();
    if (token) request.headers.insert("Authorization", "Bearer " + token->toUtf8());
    request.extras.insert(retryExtra, retryCount(request));
    co_return request;
}

QCoro::Task<ApiResponse> ApiClient::_onError(ApiFailure failure, ApiRequest request) {
    if (!failure.response() || failure.response()->statusCode != 401 || retryCount(request) >= maxRetries)
        throw failure;

    LoginStorageService storage;
    const std::optional<QString> refreshToken = co_await storage.getRefreshToken();
    if (!refreshToken) {
        co_await storage.clearAll();
        throw failure;
    }

    auto entry = std::make_shared<RetryRequest>();
    entry->request = request;
    _retryQueue.append(entry);

    if (!isRefreshing) {
        isRefreshing = true;
        std::exception_ptr renewalError;
        try {
            const QJsonObject request = refreshRequestBody(*refreshToken);
            const ApiResponse reply = co_await refreshClient().post(u"/api/auth/refresh"_s, request);
            const QJsonObject body = reply.data().toObject();
            const QJsonValue access = body.value(u"accessToken"_s);
            const QJsonValue refresh = body.value(u"refreshToken"_s);
            if (!access.isString() || !refresh.isString())
                throw ApiFailure(ApiFailure::Kind::badFormat,
                                 u"پاسخ تمدید نشست کاربر ناقص است؛ لطفاً دوباره وارد شوید."_s, reply);
            co_await storage.saveToken(access.toString(), refresh.toString());
            for (const auto& waiting : _retryQueue)
                _retry(waiting);  // not awaited: all repeats start together
        } catch (...) {
            renewalError = std::current_exception();
        }
        if (renewalError) {
            try {
                co_await storage.clearAll();
            } catch (...) {
                // The callers learn of the renewal's own failure below.
            }
            for (const auto& waiting : _retryQueue) waiting->slot.fail(renewalError);
        }
        _retryQueue.clear();
        isRefreshing = false;
    }

    co_return co_await entry->slot;
}

QCoro::Task<> ApiClient::_retry(std::shared_ptr<RetryRequest> retryRequest) {
    ApiRequest repeat = retryRequest->request;
    repeat.extras.insert(retryExtra, retryCount(retryRequest->request) + 1);
    std::exception_ptr error;
    try {
        ApiResponse response = co_await client().send(std::move(repeat));
        retryRequest->slot.complete(std::move(response));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) retryRequest->slot.fail(error);
}
