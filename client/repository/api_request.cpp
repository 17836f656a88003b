#include "repository/api_request.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

ApiRequest ApiRequest::get(QString path, QUrlQuery query) {
    ApiRequest request;
    request.method = "GET";
    request.path = std::move(path);
    request.query = std::move(query);
    return request;
}

namespace {
QByteArray jsonText(const QJsonValue& value) {
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    // A bare scalar: serialise it inside an array and strip the brackets.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
}
}  // namespace

ApiRequest ApiRequest::post(QString path, const QJsonValue& body) {
    return post(std::move(path), jsonText(body));
}

ApiRequest ApiRequest::post(QString path, QByteArray jsonText) {
    ApiRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = std::move(jsonText);
    return request;
}

QJsonValue ApiResponse::data() const {
    if (body.trimmed().isEmpty()) return QJsonValue();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // JSON scalars at the top level are valid replies too.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    return QJsonValue();
}

HttpClient::HttpClient(Options options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

QCoro::Task<ApiResponse> HttpClient::get(QString path, QUrlQuery query) {
    return send(ApiRequest::get(std::move(path), std::move(query)));
}

QCoro::Task<ApiResponse> HttpClient::post(QString path, const QJsonValue& body) {
    return send(ApiRequest::post(std::move(path), body));
}

QCoro::Task<ApiResponse> HttpClient::post(QString path, QByteArray jsonText) {
    return send(ApiRequest::post(std::move(path), std::move(jsonText)));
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
    url.setPath(url.path().endsWith(u'/') ? url.path().chopped(1) + request.path : url.path() + request.path);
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
    if (options_.receiveTimeout)
        networkRequest.setTransferTimeout(static_cast<int>(options_.receiveTimeout->count()));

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

    co_await reply.get();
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
        throw ApiFailure(ApiFailure::Kind::badResponse,
                         describeStatus(response.statusCode, response.statusText), response);
    co_return response;
}
