/*
 * Builds JSON text by appending straight to a byte buffer. The m_first stack holds one flag per
 * open container saying whether nothing has been written in it yet, which decides whether a comma
 * goes before the next member. key() handles the comma for an object member and sets m_afterKey,
 * so the value that follows skips its own comma step. Callers must pair each begin with its end
 * and, inside an object, call key() before each value.
 */
#include "datamodel/json_write.h"

#include <charconv>
#include <cmath>

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    m_out += '{';
    // The new container starts empty, so its first member or element gets no leading comma.
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // Needs a matching beginObject; the pop closes that container's comma state before the brace
    // is written.
    m_first.pop_back();
    m_out += '}';
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    m_out += '[';
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    m_first.pop_back();
    m_out += ']';
    return *this;
}

// The comma is written here rather than by the value: after {"a":1, calling key("b") appends ,"b":
// and the value that follows adds nothing.
JsonWriter& JsonWriter::key(const char* name) {
    if (!m_first.empty()) {
        if (!m_first.back()) m_out += ',';
        m_first.back() = false;
    }
    m_out += '"';
    m_out += name;  // keys are our own ASCII literals
    m_out += "\":";
    m_afterKey = true;
    return *this;
}

// After a key, the comma was already handled, so only the flag is cleared. Otherwise this is an
// array element (or a top-level value when no container is open, which writes no comma).
void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) m_out += ',';
        m_first.back() = false;
    }
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    m_out += "null";
    return *this;
}

JsonWriter& JsonWriter::value(bool v) {
    beforeValue();
    m_out += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(int v) {
    // Widened so that both integer widths share one formatting path.
    return value(static_cast<qint64>(v));
}

JsonWriter& JsonWriter::value(qint64 v) {
    beforeValue();
    // 24 bytes hold the longest qint64 text, "-9223372036854775808" (20 characters).
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, res.ptr - buf);
    return *this;
}

JsonWriter& JsonWriter::value(double v) {
    // JSON has no NaN or infinity, so these become null.
    if (!std::isfinite(v)) return null();
    beforeValue();
    char buf[32];
    // to_chars without a format gives the shortest text that reads back as the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    m_out.append(text.data(), static_cast<qsizetype>(text.size()));
    // For 1500.0 to_chars gives "1500", which has neither '.' nor 'e', so ".0" is added to make
    // "1500.0"; "0.5" and "1e+20" are left as they are.
    if (text.find_first_of(".e") == std::string_view::npos) m_out += ".0";
    return *this;
}

JsonWriter& JsonWriter::value(const QString& v) {
    beforeValue();
    writeString(v);
    return *this;
}

JsonWriter& JsonWriter::value(const QDateTime& v) {
    if (!v.isValid()) return null();
    return value(toIsoText(v));
}

JsonWriter& JsonWriter::value(const QList<int>& list) {
    // An empty list is written as [].
    beginArray();
    for (const int v : list) value(v);
    return endArray();
}

JsonWriter& JsonWriter::rawValue(QByteArrayView json) {
    // Appended unchecked, so the caller must pass exactly one complete JSON value or the output is
    // malformed.
    beforeValue();
    m_out.append(json);
    return *this;
}

void JsonWriter::writeString(const QString& s) {
    static const char hex[] = "0123456789abcdef";
    // Works on UTF-8 bytes. Only the quote, the backslash and control bytes are escaped; bytes of
    // non-ASCII characters are copied as they are.
    const QByteArray utf8 = s.toUtf8();
    // Only a lower bound: each escape makes the text longer than this.
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // The switch uses c while the range test uses u: a non-ASCII byte may be negative as char,
        // but as unsigned it is at least 0x80, fails u < 0x20 and is copied.
        switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            default:
                if (u < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[u >> 4];
                    m_out += hex[u & 0xF];
                } else {
                    m_out += c;
                }
        }
    }
    m_out += '"';
}

QString toIsoText(const QDateTime& dateTime) {
    // An invalid date-time gives an empty text.
    if (!dateTime.isValid()) return {};
    if (dateTime.timeSpec() == Qt::LocalTime)
        return dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Anything not in local time, such as a time with a fixed offset, is converted to UTC and
    // marked with Z.
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}
