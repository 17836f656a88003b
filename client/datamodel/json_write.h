#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Writes JSON text with the keys in the order they are given (QJsonObject
// sorts its keys, and the server contract fixes the order of some records).
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const char* name);

    JsonWriter& null();
    JsonWriter& value(bool v);
    JsonWriter& value(int v);
    JsonWriter& value(qint64 v);
    // Always with a fraction or an exponent ("1500.0"), so that a reader that
    // tells integers from reals reads a real back. NaN and infinities: null.
    JsonWriter& value(double v);
    JsonWriter& value(const QString& v);
    // ISO-8601 with milliseconds; a local time without a zone, any other as
    // UTC with "Z". An invalid date-time is written as null.
    JsonWriter& value(const QDateTime& v);
    JsonWriter& value(const QList<int>& list);
    JsonWriter& value(const char*) = delete;
    // Text that already is one JSON value.
    JsonWriter& rawValue(QByteArrayView json);

    template <class T>
    JsonWriter& value(const std::optional<T>& v) {
        return v ? value(*v) : null();
    }

    template <class R>
    JsonWriter& record(const std::shared_ptr<R>& r) {
        if (!r) return null();
        r->writeJson(*this);
        return *this;
    }

    template <class R>
    JsonWriter& records(const QList<std::shared_ptr<R>>& list) {
        beginArray();
        for (const auto& r : list) record(r);
        return endArray();
    }

    template <class R>
    JsonWriter& records(const std::optional<QList<std::shared_ptr<R>>>& list) {
        return list ? records(*list) : null();
    }

    // A list written as one string that holds the list's own JSON text.
    template <class R>
    JsonWriter& recordsAsText(const std::optional<QList<std::shared_ptr<R>>>& list) {
        if (!list) return null();
        JsonWriter inner;
        inner.records(*list);
        return value(QString::fromUtf8(inner.text()));
    }

    template <class R>
    JsonWriter& recordsAsText(const QList<std::shared_ptr<R>>& list) {
        JsonWriter inner;
        inner.records(list);
        return value(QString::fromUtf8(inner.text()));
    }

    const QByteArray& text() const { return m_out; }
    QByteArray take() { return std::move(m_out); }

private:
    void beforeValue();
    void writeString(const QString& s);

    QByteArray m_out;
    std::vector<bool> m_first;  // per open container: nothing written yet
    bool m_afterKey = false;
};

// ISO-8601 text of a date-time as JsonWriter writes it.
QString toIsoText(const QDateTime& dateTime);
