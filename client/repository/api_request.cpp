#include "repository/api_request.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include "datamodel/json_read.h"

using namespace Qt::StringLiterals;

namespace {

// "/path?a=1" travels as the path "/path" with the query "a=1": QUrl::setPath
// would encode the "?" into the path.
void moveQueryOutOfPath(ApiRequest& request) {
    const qsizetype mark = request.path.indexOf(u'?');
    if (mark < 0) return;
    const QUrlQuery written(request.path.mid(mark + 1));
    request.path.truncate(mark);
    for (const auto& [key, value] : written.queryItems(QUrl::FullyDecoded))
        if (!request.query.hasQueryItem(key)) request.query.addQueryItem(key, value);
}

}  // namespace

ApiRequest ApiRequest::get(QString path, QUrlQuery query) {
    ApiRequest request;
    request.method = "GET";
    request.path = std::move(path);
    request.query = std::move(query);
    moveQueryOutOfPath(request);
    return request;
}

ApiRequest ApiRequest::post(QString path, QByteArray jsonText, QUrlQuery query) {
    ApiRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.query = std::move(query);
    request.body = std::move(jsonText);
    moveQueryOutOfPath(request);
    return request;
}

HttpClient::HttpClient(Options options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() {
    // Requests still on their way fail now (as cancelled) instead of waiting
    // forever for replies that go with the network manager.
    const QList<QPointer<QNetworkReply>> inFlight = inFlight_;
    for (const auto& reply : inFlight)
        if (reply && reply->isRunning()) reply->abort();
}

QCoro::Task<ApiResponse> HttpClient::get(QString path, QUrlQuery query) {
    return send(ApiRequest::get(std::move(path), std::move(query)));
}

QCoro::Task<ApiResponse> HttpClient::post(QString path, QByteArray jsonText, QUrlQuery query) {
    return send(ApiRequest::post(std::move(path), std::move(jsonText), std::move(query)));
}

QCoro::Task<ApiResponse> HttpClient::send(ApiRequest request) {
    const QList<Interceptor> interceptors = interceptors_;
    for (const Interceptor& interceptor : interceptors)
        if (interceptor.onRequest) request = co_await interceptor.onRequest(std::move(request));

    std::optional<ApiFailure> failure;
    try {
        co_return co_await transmit(request);
    } catch (const ApiFailure& sent) {
        failure = sent;
    }
    // Each error hook may resolve the request; a hook that throws an
    // ApiFailure hands that failure on to the next one.
    for (const Interceptor& interceptor : interceptors) {
        if (!interceptor.onError) continue;
        std::optional<ApiFailure> next;
        try {
            co_return co_await interceptor.onError(*failure, request);
        } catch (const ApiFailure& passed) {
            next = passed;
        }
        failure = std::move(next);
    }
    throw *failure;
}

namespace {

QString describeStatus(int status, const QString& text) {
    QString description = u"پاسخ نامعتبر از سرور (کد %1"_s.arg(status);
    if (!text.isEmpty()) description += u" "_s + text;
    return description + u")"_s;
}

// What the user reads for a refused request: the server's envelope message
// when it sent one, with the status after it on a line of its own.
QString describeRefusal(const ApiResponse& response) {
    std::optional<QString> message;
    try {
        kjson::parseObject(response.body, [&](const JsonValue& envelope) {
            message = kjson::optionalText(envelope, "message");
        });
    } catch (const std::exception&) {
        // Not an envelope: the status alone describes the failure.
    }
    const QString status = describeStatus(response.statusCode, response.statusText);
    if (!message || message->trimmed().isEmpty()) return status;
    return *message + u"\n"_s + status;
}

QString describeTransport(const QNetworkReply& reply) {
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            return u"ارتباط با سرور برقرار نشد: "_s + reply.errorString();
        case QNetworkReply::SslHandshakeFailedError:
            return u"گواهی امنیتی سرور معتبر نیست: "_s + reply.errorString();
        default:
            return u"خطای ارتباط با سرور: "_s + reply.errorString();
    }
}

}  // namespace

QCoro::Task<ApiResponse> HttpClient::transmit(ApiRequest request) {
    QUrl url = options_.baseUrl;
    if (!request.encodedPath) moveQueryOutOfPath(request);
    const QString base = url.path(QUrl::FullyEncoded);
    url.setPath(base.endsWith(u'/') ? base.chopped(1) + request.path : base + request.path,
                request.encodedPath ? QUrl::StrictMode : QUrl::DecodedMode);
    if (!request.query.isEmpty()) url.setQuery(request.query);

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setRawHeader("Accept", "application/json");
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key(), it.value());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options_.extraCaCertificates.isEmpty()) tls.addCaCertificates(options_.extraCaCertificates);
    networkRequest.setSslConfiguration(tls);
    if (const auto timeout = request.timeout ? request.timeout : options_.receiveTimeout)
        networkRequest.setTransferTimeout(static_cast<int>(timeout->count()));

    QByteArray payload;
    if (request.body) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        payload = *request.body;
    }

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network_->sendCustomRequest(networkRequest, request.method, payload),
        [](QNetworkReply* r) { r->deleteLater(); });

    // The connect time-out covers reaching the server and the TLS handshake:
    // it ends once the request has gone out.
    bool connectTimedOut = false;
    QTimer connectTimer;
    if (options_.connectTimeout) {
        connectTimer.setSingleShot(true);
        QObject::connect(reply.get(), &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
        QObject::connect(&connectTimer, &QTimer::timeout, reply.get(), [&connectTimedOut, r = reply.get()] {
            connectTimedOut = true;
            r->abort();
        });
        connectTimer.start(static_cast<int>(options_.connectTimeout->count()));
    }

    inFlight_.append(QPointer<QNetworkReply>(reply.get()));
    co_await reply.get();
    inFlight_.removeAll(QPointer<QNetworkReply>(reply.get()));
    connectTimer.stop();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        if (connectTimedOut)
            throw ApiFailure(ApiFailure::Kind::timeout, u"زمان اتصال به سرور به پایان رسید."_s);
        if (reply->error() == QNetworkReply::OperationCanceledError ||
            reply->error() == QNetworkReply::TimeoutError)
            throw ApiFailure(ApiFailure::Kind::timeout, u"زمان انتظار برای پاسخ سرور به پایان رسید."_s);
        throw ApiFailure(ApiFailure::Kind::connection, describeTransport(*reply));
    }

    ApiResponse response;
    response.statusCode = statusAttribute.toInt();
    response.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.body = reply->readAll();
    if (response.statusCode < 200 || response.statusCode > 299)
        throw ApiFailure(ApiFailure::Kind::badResponse, describeRefusal(response), response);
    co_return response;
}
