#include "repository/api_client.h"

#include "datamodel/mapable.h"
#include "repository/auth_messages.h"
#include "repository/client_settings.h"
#include "services/login_storage_service.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<ApiClient>& sharedClient() {
    static std::shared_ptr<ApiClient> client;
    return client;
}

int retryCount(const ApiRequest& request) {
    return request.extras.value(ApiClient::retryExtra, 0).toInt();
}

// The renewal reply, which must carry both tokens as strings.
TokenPair readRenewal(const ApiResponse& reply) {
    try {
        return kjson::decodeText<TokenPair>(reply.body);
    } catch (const std::exception&) {
        throw ApiFailure(ApiFailure::Kind::badFormat,
                         u"پاسخ تمدید نشست کاربر ناقص است؛ لطفاً دوباره وارد شوید."_s, reply);
    }
}

}  // namespace

ApiClient::ApiClient(std::shared_ptr<SecureStore> tokenStore) : tokenStore_(std::move(tokenStore)) {}

ApiClient::~ApiClient() = default;

std::shared_ptr<ApiClient> ApiClient::sharedPointer() {
    auto& client = sharedClient();
    if (!client) client = std::make_shared<ApiClient>();
    return client;
}

void ApiClient::setShared(std::shared_ptr<ApiClient> client) {
    sharedClient() = std::move(client);
}

LoginStorageService ApiClient::tokenStorage() const {
    return tokenStore_ ? LoginStorageService(tokenStore_) : LoginStorageService();
}

HttpClient& ApiClient::http() {
    if (!main_) {
        main_ = std::make_unique<HttpClient>(HttpClient::Options{
            .baseUrl = client_settings::baseUrl(),
            .connectTimeout = 100s,
            .receiveTimeout = 200s,
            .extraCaCertificates = client_settings::extraCaCertificates(),
        });
        if (interceptorsInstalled_) {
            main_->interceptors().append(Interceptor{
                .onRequest = [this](ApiRequest request) { return _onRequest(std::move(request)); },
                .onError =
                    [this](ApiFailure failure, ApiRequest request) {
                        return _onError(std::move(failure), std::move(request));
                    },
            });
        }
    }
    return *main_;
}

HttpClient& ApiClient::renewalHttp() {
    if (!renewal_) {
        renewal_ = std::make_unique<HttpClient>(HttpClient::Options{
            .baseUrl = client_settings::baseUrl(),
            .connectTimeout = std::nullopt,
            .receiveTimeout = std::nullopt,
            .extraCaCertificates = client_settings::extraCaCertificates(),
        });
    }
    return *renewal_;
}

void ApiClient::installInterceptors() {
    if (interceptorsInstalled_) return;
    interceptorsInstalled_ = true;
    // A client made before gets the pair on its next making.
    main_.reset();
}

void ApiClient::resetClients() {
    main_.reset();
    renewal_.reset();
    interceptorsInstalled_ = false;
    _retryQueue.clear();
    isRefreshing = false;
    tenantID_.reset();
    fiscalYearID_.reset();
}

void ApiClient::setScope(std::optional<int> tenantID, std::optional<int> fiscalYearID) {
    tenantID_ = tenantID;
    fiscalYearID_ = fiscalYearID;
}

QCoro::Task<ApiRequest> ApiClient::_onRequest(ApiRequest request) {
    const std::optional<QString> token = co_await tokenStorage().getAccessToken();
    if (token) request.headers.insert("Authorization", "Bearer " + token->toUtf8());
    request.extras.insert(sentTokenExtra, token.value_or(QString()));
    request.extras.insert(retryExtra, retryCount(request));
    if (tenantID_)
        request.headers.insert("X-Tenant-ID", QByteArray::number(*tenantID_));
    else
        request.headers.remove("X-Tenant-ID");
    if (fiscalYearID_)
        request.headers.insert("X-Fiscal-Year-ID", QByteArray::number(*fiscalYearID_));
    else
        request.headers.remove("X-Fiscal-Year-ID");
    co_return request;
}

QCoro::Task<ApiResponse> ApiClient::_onError(ApiFailure failure, ApiRequest request) {
    if (!failure.response() || failure.response()->statusCode != 401 || retryCount(request) >= maxRetries)
        throw failure;

    LoginStorageService storage = tokenStorage();
    const std::optional<QString> refreshToken = co_await storage.getRefreshToken();
    if (!refreshToken) {
        co_await storage.clearAll();
        throw failure;
    }

    auto entry = std::make_shared<RetryRequest>();
    entry->request = request;

    // A renewal finished while this request was on its way: its 401 is for
    // the old token. Repeating it with the new one keeps that renewal's
    // tokens; renewing again would revoke them under the requests just
    // repeated with them.
    if (!isRefreshing) {
        const std::optional<QString> current = co_await storage.getAccessToken();
        if (!isRefreshing && current && !current->isEmpty() &&
            *current != request.extras.value(sentTokenExtra).toString()) {
            _retry(entry);
            co_return co_await entry->slot;
        }
    }

    _retryQueue.append(entry);

    if (!isRefreshing) {
        isRefreshing = true;
        std::exception_ptr renewalError;
        try {
            const QByteArray body = jsonTextOf(RefreshRequest{.refreshToken = *refreshToken});
            const ApiResponse reply = co_await renewalHttp().post(u"/api/auth/refresh"_s, body);
            const TokenPair tokens = readRenewal(reply);
            co_await storage.saveToken(tokens.accessToken, tokens.refreshToken);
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
        ApiResponse response = co_await http().send(std::move(repeat));
        retryRequest->slot.complete(std::move(response));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) retryRequest->slot.fail(error);
}
