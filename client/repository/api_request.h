#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

// One request as a value, so that a request waiting for a token renewal can be
// rebuilt and sent again unchanged.
struct ApiRequest {
    QByteArray method = "GET";
    QString path;  // relative to the base address, starting with "/"
    QUrlQuery query;
    std::optional<QByteArray> body;  // JSON text, sent when present
    QMap<QByteArray, QByteArray> headers;
    QVariantMap extras;  // per-request values for the interceptors
    // Overrides the client's receive time-out for this request.
    std::optional<std::chrono::milliseconds> timeout;
    // The path is percent-encoded already (user text in a segment): it is sent
    // as it is, and a "?" or "/" encoded in it stays part of the text.
    bool encodedPath = false;

    // A query written into the path ("/x?a=1") is moved into `query`.
    static ApiRequest get(QString path, QUrlQuery query = {});
    static ApiRequest post(QString path, QByteArray jsonText, QUrlQuery query = {});
};

struct ApiResponse {
    int statusCode = 0;
    QString statusText;
    QByteArray body;  // the JSON text as received; records decode it directly
};

// A failed call. Callers catch it and show what() to the user.
class ApiFailure : public std::runtime_error {
public:
    enum class Kind { badResponse, connection, timeout, badFormat, cancelled };

    ApiFailure(Kind kind, const QString& text, std::optional<ApiResponse> response = std::nullopt)
        : std::runtime_error(text.toStdString()), kind_(kind), response_(std::move(response)) {}

    Kind kind() const { return kind_; }
    // The reply, when the server answered at all.
    const std::optional<ApiResponse>& response() const { return response_; }
    int statusCode() const { return response_ ? response_->statusCode : 0; }

private:
    Kind kind_;
    std::optional<ApiResponse> response_;
};

// A request and error hook pair, run for every request of the client that
// carries it. onRequest may rewrite the request; onError either resolves the
// failed request with a reply or fails it by throwing.
struct Interceptor {
    std::function<QCoro::Task<ApiRequest>(ApiRequest)> onRequest;
    std::function<QCoro::Task<ApiResponse>(ApiFailure, ApiRequest)> onError;
};

// An HTTPS client with a base address, JSON bodies and replies, time-outs and
// interceptors. TLS peers are always verified; extra authorities can be added.
class HttpClient {
public:
    struct Options {
        QUrl baseUrl;
        std::optional<std::chrono::milliseconds> connectTimeout;
        std::optional<std::chrono::milliseconds> receiveTimeout;
        QList<QSslCertificate> extraCaCertificates;
    };

    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    QCoro::Task<ApiResponse> get(QString path, QUrlQuery query = {});
    QCoro::Task<ApiResponse> post(QString path, QByteArray jsonText, QUrlQuery query = {});
    // Runs the request interceptors, sends, and runs the error interceptors on
    // a failure. A reply outside 200..299 is a failure whose text is the
    // server's own `message` when the reply carries one.
    QCoro::Task<ApiResponse> send(ApiRequest request);

    QList<Interceptor>& interceptors() { return interceptors_; }
    const Options& options() const { return options_; }

private:
    QCoro::Task<ApiResponse> transmit(ApiRequest request);

    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QList<Interceptor> interceptors_;
    QList<QPointer<QNetworkReply>> inFlight_;
};
