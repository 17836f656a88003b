#pragma once

// The one set of reading helpers every record is built on, so that every
// record refuses bad input the same way: a JsonFormatError naming the key.
//
// Values are read from RapidJSON's DOM rather than QJsonValue: Qt keeps 7.0 as
// the integer 7, while an integer field must refuse a number written with a
// fraction or an exponent.

#include <rapidjson/fwd.h>

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "datamodel/json_error.h"

using JsonValue = rapidjson::Value;

namespace kjson {

// Deeper nesting than this is refused (records nest their own kind).
inline constexpr int kMaxDepth = 64;

// Parses text that must hold a JSON object and calls read with it.
void parseObject(QByteArrayView text, const std::function<void(const JsonValue&)>& read);

template <class T>
T decodeText(QByteArrayView text) {
    std::optional<T> result;
    parseObject(text, [&](const JsonValue& v) { result.emplace(T::read(v)); });
    return std::move(*result);
}

QByteArray textOf(const QJsonObject& object);

template <class T>
T decodeObject(const QJsonObject& object) {
    return decodeText<T>(textOf(object));
}

// The member, or nullptr when the key is absent. Throws when o is no object.
const JsonValue* find(const JsonValue& o, const char* key);
bool isAbsentOrNull(const JsonValue& o, const char* key);

// Integers: a JSON number written without fraction or exponent that fits an int.
int requiredInt(const JsonValue& o, const char* key);
std::optional<int> optionalInt(const JsonValue& o, const char* key);
int intOr(const JsonValue& o, const char* key, int fallback);  // absent or null: fallback
// Any JSON number, truncated toward zero.
int truncatedInt(const JsonValue& o, const char* key);
std::optional<int> optionalTruncatedInt(const JsonValue& o, const char* key);

// Reals: any JSON number.
double requiredReal(const JsonValue& o, const char* key);
std::optional<double> optionalReal(const JsonValue& o, const char* key);
double realOr(const JsonValue& o, const char* key, double fallback);
// A JSON number or a text that reads as a number.
double realFromNumberOrText(const JsonValue& o, const char* key);
// A number written with a fraction or an exponent, or null.
std::optional<double> optionalFractionalReal(const JsonValue& o, const char* key);

// Money in whole rials: an integer, or a number without a fraction that a
// double holds exactly (at most 2^53); a text that reads as one where so named.
qint64 rialsOr(const JsonValue& o, const char* key, qint64 fallback);
qint64 requiredRials(const JsonValue& o, const char* key);
std::optional<qint64> optionalRials(const JsonValue& o, const char* key);
qint64 rialsFromNumberOrText(const JsonValue& o, const char* key);

// Texts.
QString requiredText(const JsonValue& o, const char* key);
std::optional<QString> optionalText(const JsonValue& o, const char* key);
QString textOr(const JsonValue& o, const char* key, const QString& fallback = {});

// Booleans.
bool requiredBool(const JsonValue& o, const char* key);
std::optional<bool> optionalBool(const JsonValue& o, const char* key);
bool boolOr(const JsonValue& o, const char* key, bool fallback);

// ISO-8601 date-time text (no zone: local time); absent or null: none.
std::optional<QDateTime> optionalDate(const JsonValue& o, const char* key);
std::optional<QDateTime> parseIsoDate(QStringView text);
// A day as "YYYY-MM-DD"; absent or null is none, anything else fails.
std::optional<QDate> optionalDay(const JsonValue& o, const char* key);

// A time of day "H:M[:S...]" as a span; absent or null: none; fewer than two
// parts: none; a part that is no integer: refused.
std::optional<std::chrono::microseconds> optionalTime(const JsonValue& o, const char* key);

// Counts nesting while a contained record is read.
class DepthGuard {
public:
    explicit DepthGuard(const char* key);
    ~DepthGuard();
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

const JsonValue& requireObject(const JsonValue& v, const char* key);
// Array elements: how many, and the i-th.
qsizetype arraySize(const JsonValue& array);
const JsonValue& arrayAt(const JsonValue& array, qsizetype index);
bool isEmptyText(const JsonValue& v);
bool isArray(const JsonValue& v);
bool isObject(const JsonValue& v);
bool isNull(const JsonValue& v);
[[noreturn]] void fail(const char* key, const char* reason);
[[noreturn]] void failElement(const char* key, qsizetype index, const char* reason);

// A record kind that picks its own subclass provides readShared().
template <class T>
std::shared_ptr<T> makeRecord(const JsonValue& object) {
    if constexpr (requires { T::readShared(object); })
        return T::readShared(object);
    else
        return std::make_shared<T>(T::read(object));
}

template <class T>
std::shared_ptr<T> readRecord(const JsonValue& v, const char* key) {
    DepthGuard guard(key);
    const JsonValue& object = requireObject(v, key);
    try {
        return makeRecord<T>(object);
    } catch (const JsonFormatError& e) {
        throw e.within(QString::fromLatin1(key));
    }
}

// Absent or null: none; otherwise an object read by T::read. With
// emptyTextIsAbsent, the text "" also gives none.
template <class T>
std::shared_ptr<T> optionalRecord(const JsonValue& o, const char* key, bool emptyTextIsAbsent = false) {
    const JsonValue* v = find(o, key);
    if (!v || isNull(*v) || (emptyTextIsAbsent && isEmptyText(*v))) return nullptr;
    return readRecord<T>(*v, key);
}

template <class T>
std::shared_ptr<T> requiredRecord(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || isNull(*v)) fail(key, "an object is required");
    return readRecord<T>(*v, key);
}

// Lists that we write as one JSON text are read back from such a text too.
enum class ListForm { array, arrayOrText };

// Parses a text value that holds a JSON array and calls read with it.
void parseArrayText(const JsonValue& text, const char* key,
                    const std::function<void(const JsonValue&)>& read);
bool isString(const JsonValue& v);

template <class T>
QList<std::shared_ptr<T>> readRecordList(const JsonValue& v, const char* key,
                                         ListForm form = ListForm::array) {
    if (form == ListForm::arrayOrText && isString(v)) {
        QList<std::shared_ptr<T>> list;
        parseArrayText(v, key, [&](const JsonValue& array) { list = readRecordList<T>(array, key); });
        return list;
    }
    if (!isArray(v)) fail(key, "a list is required");
    DepthGuard guard(key);
    const qsizetype n = arraySize(v);
    QList<std::shared_ptr<T>> list;
    list.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const JsonValue& element = arrayAt(v, i);
        if (!isObject(element)) failElement(key, i, "an object is required");
        try {
            list.append(makeRecord<T>(element));
        } catch (const JsonFormatError& e) {
            throw e.withinElement(QString::fromLatin1(key), i);
        }
    }
    return list;
}

// Absent or null (or "" with emptyTextIsAbsent): none.
template <class T>
std::optional<QList<std::shared_ptr<T>>> optionalList(const JsonValue& o, const char* key,
                                                      bool emptyTextIsAbsent = false,
                                                      ListForm form = ListForm::array) {
    const JsonValue* v = find(o, key);
    if (!v || isNull(*v) || (emptyTextIsAbsent && isEmptyText(*v))) return std::nullopt;
    return readRecordList<T>(*v, key, form);
}

// Absent or null: the empty list.
template <class T>
QList<std::shared_ptr<T>> listOrEmpty(const JsonValue& o, const char* key) {
    const JsonValue* v = find(o, key);
    if (!v || isNull(*v)) return {};
    return readRecordList<T>(*v, key);
}

template <class T>
QList<std::shared_ptr<T>> requiredList(const JsonValue& o, const char* key, ListForm form = ListForm::array) {
    const JsonValue* v = find(o, key);
    if (!v || isNull(*v)) fail(key, "a list is required");
    return readRecordList<T>(*v, key, form);
}

}  // namespace kjson

// Declares the readers of a record: read() from the parsed DOM, fromJson()
// from a QJsonObject, fromJsonText() from JSON text.
#define KEZ_JSON_READERS(T)                        \
    static T read(const JsonValue& object);        \
    static T fromJson(const QJsonObject& object) { \
        return kjson::decodeObject<T>(object);     \
    }                                              \
    static T fromJsonText(QByteArrayView text) {   \
        return kjson::decodeText<T>(text);         \
    }
