#pragma once

#include <QJsonObject>

#include "datamodel/json_write.h"

// The common base of the records that have a JSON form, so that a search can
// hand back records of any kind.
class Mapable {
public:
    virtual ~Mapable() = default;

    // Writes the record with its keys in their fixed order.
    virtual void writeJson(JsonWriter& out) const = 0;

    // The JSON text with the keys in order (what goes to the server).
    QByteArray toJsonText() const;
    // The same as an object (QJsonObject keeps its keys sorted).
    QJsonObject toJson() const;

protected:
    Mapable() = default;
    Mapable(const Mapable&) = default;
    Mapable(Mapable&&) = default;
    Mapable& operator=(const Mapable&) = default;
    Mapable& operator=(Mapable&&) = default;
};

// A record that is a node of a tree.
class TreeFormat : public Mapable {
public:
    virtual int getID() const = 0;
};

// For records that write JSON without being Mapable.
template <class R>
QByteArray jsonTextOf(const R& record) {
    JsonWriter out;
    record.writeJson(out);
    return out.take();
}

QJsonObject jsonObjectOf(const QByteArray& text);
