#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "repository/api_request.h"
#include "repository/completion.h"

class LoginStorageService;
class SecureStore;

// The slot a waiting request is completed through: with the reply of its
// repeat, or with an error.
using CompletionSlot = Completion<ApiResponse>;

// A request that failed with 401 and waits for the running token renewal.
struct RetryRequest {
    ApiRequest request;
    CompletionSlot slot;
};

// The one gateway to the REST server: the main client with the bearer-token
// and renewal interceptors, and the plain client that renews tokens. One
// instance is made at start-up and handed to the repositories; the static
// functions are a thin front over the shared instance.
class ApiClient {
public:
    // Tokens are read from `tokenStore`; none: from the process-wide secure
    // store at each use. The server address and the trusted authorities are
    // read from the settings whenever the clients are (re)made.
    explicit ApiClient(std::shared_ptr<SecureStore> tokenStore = nullptr);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // Installs the interceptor pair on the main client.
    void installInterceptors();
    HttpClient& http();
    HttpClient& renewalHttp();
    // Drops both clients, the interceptors, the renewal state and the scope,
    // so that the next use builds the clients again from the settings.
    void resetClients();

    // The tenant and book every request names once the user chose them
    // (headers X-Tenant-ID and X-Fiscal-Year-ID); none: the header is left out.
    void setScope(std::optional<int> tenantID, std::optional<int> fiscalYearID);
    std::optional<int> scopeTenantID() const { return tenantID_; }
    std::optional<int> scopeFiscalYearID() const { return fiscalYearID_; }

    // The store the tokens live in.
    LoginStorageService tokenStorage() const;

    QCoro::Task<ApiRequest> _onRequest(ApiRequest request);
    QCoro::Task<ApiResponse> _onError(ApiFailure failure, ApiRequest request);
    QCoro::Task<> _retry(std::shared_ptr<RetryRequest> retryRequest);

    QList<std::shared_ptr<RetryRequest>> _retryQueue;
    bool isRefreshing = false;

    static inline const QString retryExtra = QStringLiteral("retry");
    // The access token the request went out with ("" for none).
    static inline const QString sentTokenExtra = QStringLiteral("sentToken");
    static constexpr int maxRetries = 2;

    // --- the shared instance
    static ApiClient& shared() { return *sharedPointer(); }
    static std::shared_ptr<ApiClient> sharedPointer();
    static void setShared(std::shared_ptr<ApiClient> client);
    static void init() { shared().installInterceptors(); }
    static HttpClient& client() { return shared().http(); }
    static HttpClient& refreshClient() { return shared().renewalHttp(); }
    static void reset() { shared().resetClients(); }

private:
    std::shared_ptr<SecureStore> tokenStore_;
    std::unique_ptr<HttpClient> main_;
    std::unique_ptr<HttpClient> renewal_;
    bool interceptorsInstalled_ = false;
    std::optional<int> tenantID_;
    std::optional<int> fiscalYearID_;
};
