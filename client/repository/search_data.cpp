/*
 * Builds the paged search and tree-children requests. The path carries the key, the page and the
 * typed text as one encoded segment. The extra parameters, with the filters laid over them, become
 * the query in their list order. fetch sends the request and turns a refusal that came with a
 * response, or a non-200 reply, into SearchResult::failed(); other failures and undecodable bodies
 * throw.
 */
#include "repository/search_data.h"

#include <QUrlQuery>

#include "repository/api_client.h"

using namespace Qt::StringLiterals;

namespace {

QString textOf(const QVariant& value) {
    // Null or invalid values travel as the literal text "null": {"group", QVariant()} becomes
    // group=null.
    if (value.isNull() || !value.isValid()) return u"null"_s;
    return value.toString();
}

QUrlQuery queryOf(const SearchParams& params) {
    QUrlQuery query;
    for (const auto& [key, value] : params) query.addQueryItem(key, textOf(value));
    return query;
}

}  // namespace

void setSearchParam(SearchParams& params, const QString& key, const QVariant& value) {
    // Linear scan. A key that is already present keeps its position and only its value changes; a
    // new key goes at the end.
    for (auto& entry : params) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    params.append({key, value});
}

SearchData::SearchData(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

SearchParams SearchData::mergedParams(const SearchParams& extraParams, const SearchParams& filters) {
    SearchParams params = extraParams;
    // A filter replaces an extra parameter of the same key in place: extra [a=1,b=2] with filters
    // [b=9,c=3] gives [a=1,b=9,c=3].
    for (const auto& [key, value] : filters) setSearchParam(params, key, value);
    return params;
}

QString SearchData::searchPath(const QString& searchKey, int pageNumber, const QString& query) {
    // One path segment: "/", "?" and "%" typed by the user stay part of the text.
    const QString segment = query.isEmpty() ? u"-"_s : QString::fromLatin1(QUrl::toPercentEncoding(query));
    return u"/api/search/"_s + searchKey + u'/' + QString::number(pageNumber) + u'/' + segment;
}

QString SearchData::buildUrl(const QString& url, const SearchParams& params) {
    if (params.isEmpty()) return url;
    return url + u'?' + queryOf(params).toString(QUrl::FullyEncoded);
}

QCoro::Task<SearchResult> SearchData::getSearchData(QString query, int pageNumber, QString searchKey,
                                                    SearchParams extraParams, SearchParams filters) {
    co_return co_await fetch(searchPath(searchKey, pageNumber, query), mergedParams(extraParams, filters),
                             searchKey);
}

QCoro::Task<SearchResult> SearchData::getChildrenData(int parentID, int pageNumber, QString searchKey,
                                                      SearchParams extraParams, SearchParams filters) {
    const QString path = u"/api/search/loadchildren/"_s + searchKey + u'/' + QString::number(pageNumber) +
                         u'/' + QString::number(parentID);
    co_return co_await fetch(path, mergedParams(extraParams, filters), searchKey);
}

QCoro::Task<SearchResult> SearchData::fetch(QString path, SearchParams params, QString searchKey) {
    // Built by hand: ApiRequest::get would split a "?" typed into the query.
    ApiRequest request;
    request.path = std::move(path);
    request.encodedPath = true;
    request.query = queryOf(params);
    ApiResponse response;
    try {
        response = co_await api_->http().send(std::move(request));
    } catch (const ApiFailure& failure) {
        // Only a refusal that arrived with a response becomes a failed result. Other failures,
        // such as no reply at all, propagate to the caller.
        if (failure.kind() != ApiFailure::Kind::badResponse || !failure.response()) throw;
        co_return SearchResult::failed();
    }
    if (response.statusCode != 200) co_return SearchResult::failed();
    co_return SearchResult::fromJsonText(response.body, searchKey);
}
