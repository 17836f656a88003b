#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

#include "datamodel/search_result.h"

class ApiClient;

// Query parameters of a search in the order they travel. A null value
// travels as "null", which the server reads as no filter.
using SearchParams = QList<std::pair<QString, QVariant>>;

// Sets `key` to `value`, replacing an entry with the same key in place.
void setSearchParam(SearchParams& params, const QString& key, const QVariant& value);

// The server-side paged search of every record kind.
class SearchData {
public:
    explicit SearchData(std::shared_ptr<ApiClient> api);

    // GET "/api/search/<key>/<page>/<query or ->": the page of records of
    // `searchKey` matching `query`, with the filters laid over the extra
    // parameters. A reply other than 200 gives SearchResult::failed(); a
    // reply that does not decode, or no reply, throws.
    QCoro::Task<SearchResult> getSearchData(QString query, int pageNumber, QString searchKey,
                                            SearchParams extraParams = {}, SearchParams filters = {});
    // GET "/api/search/loadchildren/<key>/<page>/<parentID>": the children
    // of one tree node, with the same parameters.
    QCoro::Task<SearchResult> getChildrenData(int parentID, int pageNumber, QString searchKey,
                                              SearchParams extraParams, SearchParams filters);

    // `url` + "?" + the query string of `params` (just `url` for none).
    static QString buildUrl(const QString& url, const SearchParams& params);
    // The extra parameters with the filters laid over them.
    static SearchParams mergedParams(const SearchParams& extraParams, const SearchParams& filters);
    // The path of a search, percent-encoded, the query as one segment ("-" for none).
    static QString searchPath(const QString& searchKey, int pageNumber, const QString& query);

private:
    QCoro::Task<SearchResult> fetch(QString path, SearchParams params, QString searchKey);

    std::shared_ptr<ApiClient> api_;
};
