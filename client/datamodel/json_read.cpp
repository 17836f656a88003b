/*
 * Parses JSON text with RapidJSON and supplies the kjson readers that the record types call for
 * each key. Text enters through parseObject or parseArrayText, which build a document via
 * parseInto. Its handler receives every number as raw text and converts it itself, so integers
 * stay integers. Each reader looks its key up with find, which throws when the holder is not an
 * object. It then returns a value, a fallback or none for an absent or null key, or throws
 * JsonFormatError naming the key. within and withinElement prefix outer keys to give the full
 * path, and DepthGuard keeps a per-thread nesting count.
 */
#include "datamodel/json_read.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <QJsonDocument>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// what() is the reason alone when the path is empty, else the quoted path, a colon and the reason.
// Path "debit" with "whole rials are required" gives "\"debit\": whole rials are required".
JsonFormatError::JsonFormatError(QString path, QString reason)
    : std::runtime_error(
          (path.isEmpty() ? reason : QStringLiteral("\"%1\": %2").arg(path, reason)).toStdString()),
      m_path(std::move(path)),
      m_reason(std::move(reason)) {}

// Returns a new error and leaves throwing to the caller. An error at "tenantID" seen within
// "tenant" becomes "tenant.tenantID", and an empty path becomes the outer key alone.
JsonFormatError JsonFormatError::within(const QString& outerKey) const {
    return JsonFormatError(m_path.isEmpty() ? outerKey : outerKey + QLatin1Char('.') + m_path, m_reason);
}

// An error at "debit" in element 3 of "lines" becomes "lines[3].debit", and an empty path gives
// "lines[3]".
JsonFormatError JsonFormatError::withinElement(const QString& outerKey, qsizetype index) const {
    const QString element = QStringLiteral("%1[%2]").arg(outerKey).arg(index);
    return JsonFormatError(m_path.isEmpty() ? element : element + QLatin1Char('.') + m_path, m_reason);
}

namespace kjson {

namespace {

// Each thread counts its own nesting, so reads on different threads never add to one another's
// depth.
thread_local int t_depth = 0;

// RapidJSON's iterative mode parses without recursion, so deep nesting in the text does not grow
// the call stack while parsing.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// Keys are ASCII literals in the code, so Latin-1 conversion reproduces them exactly.
QString keyText(const char* key) {
    return QString::fromLatin1(key);
}

// The stored length is used rather than a terminating zero, so text holding a NUL character keeps
// its full length.
QString stringOf(const JsonValue& v) {
    return QString::fromUtf8(v.GetString(), static_cast<qsizetype>(v.GetStringLength()));
}

// Written without fraction or exponent: RapidJSON keeps those as integers.
bool isIntegerLiteral(const JsonValue& v) {
    return v.IsInt64() || v.IsUint64();
}

// The two messages separate a whole number too large for int, such as 3000000000, from a value
// written with a fraction or of another kind. The handler keeps 2.0 as a double, so it gets "an
// integer is required".
int toIntChecked(const JsonValue& v, const char* key) {
    if (!v.IsInt()) fail(key, isIntegerLiteral(v) ? "the integer is out of range" : "an integer is required");
    return v.GetInt();
}

// Doubles are truncated toward zero, so -2.7 gives -2. The bounds test is negated so that a value
// failing either bound fails, and a 64-bit integer outside int's range reaches it through
// GetDouble and fails as well.
int truncate(const JsonValue& v, const char* key) {
    if (v.IsInt()) return v.GetInt();
    if (!v.IsNumber()) fail(key, "a number is required");
    const double d = std::trunc(v.GetDouble());
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        fail(key, "the number is out of range");
    return static_cast<int>(d);
}

}  // namespace

namespace {

// Forwards the reader's events to the document, converting numbers itself:
// from their text, exactly (RapidJSON's own full-precision conversion reads
// out of bounds on some inputs), keeping integers written as integers.
struct NumberConvertingHandler {
    // The document is itself a RapidJSON handler, so every event except raw numbers is passed
    // straight to it.
    rapidjson::Document& doc;

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned u) { return doc.Uint(u); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t u) { return doc.Uint64(u); }
    bool Double(double d) { return doc.Double(d); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc.String(s, n, copy); }
    bool StartObject() { return doc.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc.Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType n) { return doc.EndObject(n); }
    bool StartArray() { return doc.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return doc.EndArray(n); }

    // Called for each number because parsing uses kParseNumbersAsStringsFlag. Text with no '.',
    // 'e' or 'E' is tried as int64, then as uint64, so "18446744073709551615" is kept exactly. An
    // integer too large for either falls through to double, and "1e3" becomes the double 1000.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const char* end = s + n;
        const bool integral =
            std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end;
        if (integral) {
            int64_t i = 0;
            if (std::from_chars(s, end, i).ec == std::errc()) return doc.Int64(i);
            uint64_t u = 0;
            if (std::from_chars(s, end, u).ec == std::errc()) return doc.Uint64(u);
        }
        double d = 0;
        const auto res = std::from_chars(s, end, d);
        if (res.ec != std::errc() || res.ptr != end) return false;  // out of range: refused as a whole
        return doc.Double(d);
    }
};

// The result is captured by reference so it can be checked after Populate returns. A failure
// throws with an empty path and the byte offset RapidJSON reports.
void parseInto(rapidjson::Document& doc, const char* data, std::size_t size) {
    rapidjson::MemoryStream stream(data, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        NumberConvertingHandler handler{target};
        rapidjson::Reader reader;
        result = reader.Parse<kParseFlags | rapidjson::kParseNumbersAsStringsFlag>(input, handler);
        return !result.IsError();
    };
    doc.Populate(generate);
    if (result.IsError())
        throw JsonFormatError({}, QStringLiteral("malformed JSON at offset %1: %2")
                                      .arg(result.Offset())
                                      .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code()))));
}

}  // namespace

// The document lives only for this call, so read must copy out everything it needs before
// returning; the text readers copy into QString.
void parseObject(QByteArrayView text, const std::function<void(const JsonValue&)>& read) {
    rapidjson::Document doc;
    parseInto(doc, text.data(), static_cast<std::size_t>(text.size()));
    if (!doc.IsObject()) throw JsonFormatError({}, QStringLiteral("a JSON object is required"));
    read(doc);
}

// For a value whose text itself encodes a list. Any parse failure of that text is reported as "a
// list is required" under the key, not with the offset message.
void parseArrayText(const JsonValue& text, const char* key,
                    const std::function<void(const JsonValue&)>& read) {
    rapidjson::Document doc;
    try {
        parseInto(doc, text.GetString(), text.GetStringLength());
    } catch (const JsonFormatError&) {
        fail(key, "a list is required");
    }
    if (!doc.IsArray()) fail(key, "a list is required");
    read(doc);
}

bool isString(const JsonValue& v) {
    return v.IsString();
}

QByteArray textOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Always throws, which is why readers can end on a fail call with no return after it.
void fail(const char* key, const char* reason) {
    throw JsonFormatError(keyText(key), QString::fromLatin1(reason));
}

void failElement(const char* key, qsizetype index, const char* reason) {
    throw JsonFormatError(QStringLiteral("%1[%2]").arg(keyText(key)).arg(index), QString::fromLatin1(reason));
}

// Throws if the holder is not an object and returns a null pointer for a missing key. A JSON null
// is returned as a value, so callers test IsNull separately. With duplicate keys FindMember yields
// the first.
const JsonValue* find(const JsonValue& o, const char* key) {
    if (!o.IsObject()) throw JsonFormatError({}, QStringLiteral("a JSON object is required"));
    const auto it = o.FindMember(key);
    return it == o.MemberEnd() ? nullptr : &it->value;
}

bool isAbsentOrNull(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    return !v || v->IsNull();
}

// Absent and null both fail here, whereas intOr and optionalInt treat them as missing.
int requiredInt(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) fail(key, "an integer is required");
    return toIntChecked(*v, key);
}

std::optional<int> optionalInt(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    return toIntChecked(*v, key);
}

int intOr(const JsonValue& o, const char* key, int fallback) {
    return optionalInt(o, key).value_or(fallback);
}

// Unlike requiredInt, a number with a fraction is accepted and truncated, so 7.9 gives 7.
int truncatedInt(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) fail(key, "a number is required");
    return truncate(*v, key);
}

std::optional<int> optionalTruncatedInt(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    return truncate(*v, key);
}

// Null fails just like a missing key, and integer literals are accepted and converted to double.
double requiredReal(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || !v->IsNumber()) fail(key, "a number is required");
    return v->GetDouble();
}

std::optional<double> optionalReal(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsNumber()) fail(key, "a number is required");
    return v->GetDouble();
}

double realOr(const JsonValue& o, const char* key, double fallback) {
    return optionalReal(o, key).value_or(fallback);
}

// Accepts a number or numeric text with surrounding spaces. Text whose value is not finite, such
// as an infinity, is refused, as are null and a missing key.
double realFromNumberOrText(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (v && v->IsNumber()) return v->GetDouble();
    if (v && v->IsString()) {
        bool ok = false;
        const double d = stringOf(*v).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    fail(key, "a number is required");
}

namespace {
// Above 2^53 not every integer has a double, so a whole-looking double there may not be the amount
// that was sent.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

// 1500.0 gives 1500. 1500.5 fails, and so does 1e16, being beyond 2^53. NaN fails because the
// bound test is negated.
qint64 wholeRials(double d, const char* key) {
    if (!(std::abs(d) <= kExactLimit) || d != std::trunc(d)) fail(key, "whole rials are required");
    return static_cast<qint64>(d);
}

// Integer literals within int64 are returned exactly at any size, so 12345678901234567 is kept,
// while the same value written as 1.2345678901234567e16 is refused by wholeRials.
qint64 rialsOf(const JsonValue& v, const char* key) {
    if (v.IsInt64()) return v.GetInt64();
    if (v.IsUint64()) fail(key, "the amount is out of range");
    if (v.IsNumber()) return wholeRials(v.GetDouble(), key);
    fail(key, "an amount is required");
}
}  // namespace

qint64 rialsOr(const JsonValue& o, const char* key, qint64 fallback) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return fallback;
    return rialsOf(*v, key);
}

qint64 requiredRials(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) fail(key, "a number is required");
    return rialsOf(*v, key);
}

std::optional<qint64> optionalRials(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    return rialsOf(*v, key);
}

// Text is tried first as a whole integer, then as a double that must be whole: " 2500 " and
// "2500.0" give 2500, and "12.5" fails. A present null skips the text branch, and rialsOf refuses
// it with "an amount is required".
qint64 rialsFromNumberOrText(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (v && v->IsString()) {
        const QString text = stringOf(*v).trimmed();
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return whole;
        const double d = text.toDouble(&ok);
        if (ok) return wholeRials(d, key);
        fail(key, "a number is required");
    }
    if (!v) fail(key, "a number is required");
    return rialsOf(*v, key);
}

// Only literals written with a fraction or exponent qualify: 3 fails while 3.0 is accepted,
// because the handler stores the former as an integer.
std::optional<double> optionalFractionalReal(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsNumber() || isIntegerLiteral(*v)) fail(key, "a number with a fraction is required");
    return v->GetDouble();
}

// Null fails like a missing key, and empty text is accepted.
QString requiredText(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || !v->IsString()) fail(key, "a text is required");
    return stringOf(*v);
}

std::optional<QString> optionalText(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsString()) fail(key, "a text is required");
    return stringOf(*v);
}

// Only an absent or null key takes the fallback; a value of another kind still throws through
// optionalText.
QString textOr(const JsonValue& o, const char* key, const QString& fallback) {
    std::optional<QString> text = optionalText(o, key);
    return text ? std::move(*text) : fallback;
}

bool requiredBool(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    // No conversion from numbers or text: 0, 1 or "true" all fail.
    if (!v || !v->IsBool()) fail(key, "true or false is required");
    return v->GetBool();
}

std::optional<bool> optionalBool(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsBool()) fail(key, "true or false is required");
    return v->GetBool();
}

bool boolOr(const JsonValue& o, const char* key, bool fallback) {
    return optionalBool(o, key).value_or(fallback);
}

// Invalid text gives none instead of throwing, leaving the message to the caller.
std::optional<QDateTime> parseIsoDate(QStringView text) {
    QDateTime dt = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

std::optional<QDateTime> optionalDate(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsString()) fail(key, "a date text is required");
    std::optional<QDateTime> dt = parseIsoDate(stringOf(*v));
    if (!dt) fail(key, "an ISO-8601 date-time is required");
    return dt;
}

std::optional<QDate> optionalDay(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsString()) fail(key, "a date text is required");
    const QString text = stringOf(*v);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The length check refuses forms that Qt may parse but that are not exactly YYYY-MM-DD, such
    // as a day followed by a time.
    if (text.size() != 10 || !day.isValid()) fail(key, "a day as YYYY-MM-DD is required");
    return day;
}

// Text such as "8" with fewer than two parts gives none rather than an error, and parts after the
// third are ignored. A negative or very large hour is accepted as long as the total fits in
// qint64.
std::optional<std::chrono::microseconds> optionalTime(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || v->IsNull()) return std::nullopt;
    if (!v->IsString()) fail(key, "a time text is required");
    const QStringList parts = stringOf(*v).split(QLatin1Char(':'));
    if (parts.size() < 2) return std::nullopt;
    const auto part = [&](qsizetype i) {
        bool ok = false;
        const qint64 n = parts[i].trimmed().toLongLong(&ok);
        if (!ok) fail(key, "a time of the form hours:minutes:seconds is required");
        return n;
    };
    // Microseconds per hour, per minute and per second, applied to the parts in that order.
    const qint64 factors[3] = {3'600'000'000LL, 60'000'000LL, 1'000'000LL};
    qint64 total = 0;
    for (qsizetype i = 0; i < 3 && i < parts.size(); ++i) {
        qint64 scaled = 0;
        // Each multiplication and addition is checked: an hour part of 3000000000 overflows qint64
        // and fails instead of wrapping.
        if (__builtin_mul_overflow(part(i), factors[i], &scaled) ||
            __builtin_add_overflow(total, scaled, &total))
            fail(key, "the time is out of range");
    }
    return std::chrono::microseconds(total);
}

// Throws before incrementing, so a refused level leaves the count unchanged. The destructor
// restores it when a nested read throws.
DepthGuard::DepthGuard(const char* key) {
    if (t_depth >= kMaxDepth) fail(key, "the records are nested too deeply");
    ++t_depth;
}

DepthGuard::~DepthGuard() {
    --t_depth;
}

const JsonValue& requireObject(const JsonValue& v, const char* key) {
    if (!v.IsObject()) fail(key, "an object is required");
    return v;
}

bool isNull(const JsonValue& v) {
    return v.IsNull();
}

bool isObject(const JsonValue& v) {
    return v.IsObject();
}

// arrayAt does no bounds check, so callers must keep each index below arraySize of the same array.
qsizetype arraySize(const JsonValue& array) {
    return static_cast<qsizetype>(array.Size());
}

const JsonValue& arrayAt(const JsonValue& array, qsizetype index) {
    return array[static_cast<rapidjson::SizeType>(index)];
}

// Only a string of length zero counts as empty, so null or a missing value gives false.
bool isEmptyText(const JsonValue& v) {
    return v.IsString() && v.GetStringLength() == 0;
}

bool isArray(const JsonValue& v) {
    return v.IsArray();
}

}  // namespace kjson
