#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "repository/api_request.h"
#include "repository/completion.h"

// The slot a waiting request is completed through: with the reply of its
// repeat, or with an error.
using CompletionSlot = Completion<ApiResponse>;

// A request that failed with 401 and waits for the running token renewal.
struct RetryRequest {
    ApiRequest request;
    CompletionSlot slot;
};

// The one gateway to the REST server: the main client with the bearer-token
// and renewal interceptors, and the plain client that renews tokens.
class ApiClient {
public:
    // Installs the interceptor pair on the main client. Call once at start-up.
    static void init();

    static HttpClient& client();
    static HttpClient& refreshClient();

    static QCoro::Task<ApiRequest> _onRequest(ApiRequest request);
    static QCoro::Task<ApiResponse> _onError(ApiFailure failure, ApiRequest request);
    static QCoro::Task<> _retry(std::shared_ptr<RetryRequest> retryRequest);

    static inline QList<std::shared_ptr<RetryRequest>> _retryQueue;
    static inline bool isRefreshing = false;

    static inline const QString retryExtra = QStringLiteral("retry");
    static constexpr int maxRetries = 2;

    // Drops both clients and the renewal state, so that the next use builds
    // them again from the current settings.
    static void reset();
};
