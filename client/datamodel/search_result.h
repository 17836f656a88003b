#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

// One page of a server-side search: the counts and the records of the page,
// decoded by the search key.
struct SearchResult {
    bool succeded = false;
    int allCount = 0;
    int pageNumber = 1;
    int filteredCount = 0;
    QString message;  // why the server refused the search, when it did
    QList<std::shared_ptr<Mapable>> results;

    // Every key is required; "results" is decoded by the key's row of
    // searchDecoder(), and left empty for a key without one.
    static SearchResult read(const JsonValue& object, const QString& searchKey);
    static SearchResult fromJson(const QJsonObject& object, const QString& searchKey);
    static SearchResult fromJsonText(QByteArrayView text, const QString& searchKey);
    // What a reply with another status than 200 gives.
    static SearchResult failed() { return {}; }
};

using SearchDecoder = std::function<std::shared_ptr<Mapable>(const JsonValue&)>;
// The decoder of a search key, or nullptr when its results are not decoded.
const SearchDecoder* searchDecoder(const QString& searchKey);
