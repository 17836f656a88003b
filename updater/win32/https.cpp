/*
 * Fetches one path over HTTPS with WinHTTP and passes the body to the caller's receiver in pieces,
 * naming each way the exchange ends with an HttpOutcome. pinnedGet opens a session, a connection
 * and a request, then sends the request. It compares the server certificate's public key, hashed
 * by publicKeyPin, with the target's pins before it reads the status or any body. receiver.begin
 * may refuse the reply, and receiver.cancelled is polled before the request and before each read.
 */
#include "https.h"

#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "error.h"
#include "handles.h"
#include "sha256.h"
#include "text.h"

namespace kez::win32 {
namespace {

using updater::HttpOutcome;
using updater::HttpResult;

// The certificate is not checked against an authority, its dates or its host
// name: the pinned key identifies the server instead.
constexpr DWORD ignoredCertificateProblems = SECURITY_FLAG_IGNORE_UNKNOWN_CA |
                                             SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                                             SECURITY_FLAG_IGNORE_CERT_CN_INVALID;

// Each WinHttpReadData call asks for at most 64 KiB, so no piece handed to the receiver is larger.
constexpr std::size_t pieceSize = 64 * 1024;

// Timeouts go to WinHTTP as int milliseconds; longer durations are clamped to INT_MAX instead of
// wrapping.
int milliseconds(std::chrono::milliseconds duration) {
    return duration.count() > INT_MAX ? INT_MAX : static_cast<int>(duration.count());
}

// Failures of sending that mean the server was never reached.
bool isConnectFailure(DWORD code) {
    return code == ERROR_WINHTTP_NAME_NOT_RESOLVED || code == ERROR_WINHTTP_CANNOT_CONNECT ||
           code == ERROR_WINHTTP_CONNECTION_ERROR;
}

HttpResult failed(HttpOutcome outcome, const std::exception& error) {
    return {outcome, error.what()};
}

// The numeric query of WinHTTP stops at 32 bits; a package may be larger.
std::optional<std::uint64_t> contentLength(HINTERNET request) {
    // Room for any 20-digit 64-bit value; the size is given in bytes.
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    std::uint64_t value = 0;
    if (text[0] == L'\0') return std::nullopt;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        // Empty text or any non-digit gives no length. The bound stops before value * 10 + 9 could
        // pass UINT64_MAX, so "1234" runs 1, 12, 123, 1234, and a length that would overflow is
        // dropped.
        if (*c < L'0' || *c > L'9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
    }
    return value;
}

}  // namespace

updater::Sha256Digest publicKeyPin(PCCERT_CONTEXT certificate) {
    CERT_PUBLIC_KEY_INFO* key = &certificate->pCertInfo->SubjectPublicKeyInfo;
    DWORD size = 0;
    // A null buffer only asks for the size; the second call writes the DER and reports the size
    // actually used.
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, nullptr, &size))
        throwLastError("CryptEncodeObject");
    std::vector<BYTE> der(size);
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, der.data(), &size))
        throwLastError("CryptEncodeObject");
    der.resize(size);
    return sha256(std::as_bytes(std::span(der)));
}

updater::HttpResult pinnedGet(const updater::HttpTarget& target, const std::string& path,
                              const updater::HttpTimeouts& timeouts, updater::HttpReceiver& receiver) {
    // Declared parent first, so destruction closes the request, the connection and the session in
    // that order.
    InternetHandle session;
    InternetHandle connection;
    InternetHandle request;
    try {
        session.reset(WinHttpOpen(L"KEZ-Updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) throwLastError("WinHttpOpen");
        if (!WinHttpSetTimeouts(session.get(), milliseconds(timeouts.resolve), milliseconds(timeouts.connect),
                                milliseconds(timeouts.send), milliseconds(timeouts.receive)))
            throwLastError("WinHttpSetTimeouts");
        connection.reset(WinHttpConnect(session.get(), toWide(target.host).c_str(), target.port, 0));
        if (!connection) throwLastError("WinHttpConnect");
    } catch (const Win32Error& error) {
        return failed(HttpOutcome::NotConnected, error);
    }

    if (receiver.cancelled()) return {HttpOutcome::Stopped, {}};
    try {
        request.reset(WinHttpOpenRequest(connection.get(), L"GET", toWide(path).c_str(), nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         WINHTTP_FLAG_SECURE));
        if (!request) throwLastError("WinHttpOpenRequest");
        // Lets the handshake finish with certificates the system would reject, so the pin check
        // below decides.
        DWORD flags = ignoredCertificateProblems;
        if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
            throwLastError("WinHttpSetOption");
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                                0, 0))
            throwLastError("WinHttpSendRequest");
        if (!WinHttpReceiveResponse(request.get(), nullptr)) throwLastError("WinHttpReceiveResponse");
    } catch (const Win32Error& error) {
        // Name, connect and connection errors still mean the server was never reached; any other
        // error is a failed request.
        return failed(isConnectFailure(error.code()) ? HttpOutcome::NotConnected : HttpOutcome::RequestFailed,
                      error);
    }

    // The key before anything else: no part of a reply from an unknown server is looked at.
    try {
        CertContext certificate;
        DWORD size = sizeof(PCCERT_CONTEXT);
        // The option writes a context pointer that must be freed; receive() lends certificate's
        // slot, so it is freed on every exit.
        if (!WinHttpQueryOption(request.get(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, certificate.receive(),
                                &size))
            throwLastError("WinHttpQueryOption");
        if (!certificate) throw Win32Error("WinHttpQueryOption", ERROR_WINHTTP_SECURE_FAILURE);
        const updater::Sha256Digest key = publicKeyPin(certificate.get());
        // One matching pin is enough; an empty pin list refuses every server.
        if (std::none_of(target.pins.begin(), target.pins.end(),
                         [&key](const std::string& pin) { return updater::digestMatches(pin, key); }))
            return {HttpOutcome::KeyMismatch,
                    "the server's key " + updater::toHex(key) + " is not the pinned key"};
    } catch (const Win32Error& error) {
        // A failure to read or hash the key also counts as a mismatch, so the reply is never used.
        return failed(HttpOutcome::KeyMismatch, error);
    }

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return failed(HttpOutcome::RequestFailed, Win32Error("WinHttpQueryHeaders", GetLastError()));
    // begin gets the status and the length, or nullopt when it is absent or unreadable; false
    // means no body is read.
    if (!receiver.begin(static_cast<int>(status), contentLength(request.get())))
        return {HttpOutcome::Refused, "HTTP status " + std::to_string(status)};

    std::vector<std::byte> buffer(pieceSize);
    for (;;) {
        if (receiver.cancelled()) return {HttpOutcome::Stopped, {}};
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return failed(HttpOutcome::BrokenOff, Win32Error("WinHttpReadData", GetLastError()));
        // Zero bytes read means the body has ended.
        if (read == 0) return {HttpOutcome::Complete, {}};
        // A false return from piece ends the transfer as Stopped, like a cancel.
        if (!receiver.piece(std::span(buffer.data(), read))) return {HttpOutcome::Stopped, {}};
    }
}

}  // namespace kez::win32
