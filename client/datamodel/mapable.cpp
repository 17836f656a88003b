/*
 * Both the text form and the object form come from writeJson; the object form parses that text
 * again, so it loses the key order.
 */
#include "datamodel/mapable.h"

#include <QJsonDocument>

QByteArray Mapable::toJsonText() const {
    JsonWriter out;
    writeJson(out);
    return out.take();
}

QJsonObject Mapable::toJson() const {
    return jsonObjectOf(toJsonText());
}

QJsonObject jsonObjectOf(const QByteArray& text) {
    // Text that is not a JSON object yields an empty QJsonObject.
    return QJsonDocument::fromJson(text).object();
}
