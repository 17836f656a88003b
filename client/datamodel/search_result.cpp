#include "datamodel/search_result.h"

#include <QHash>

#include "datamodel/accounting_code.h"
#include "datamodel/accounting_code_group.h"
#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/accounting_voucher.h"
#include "datamodel/material_group_data.h"
#include "datamodel/material_or_service.h"
#include "datamodel/measure_unit_define_data.h"

namespace {

template <class T>
SearchDecoder decoderOf() {
    return [](const JsonValue& v) -> std::shared_ptr<Mapable> { return std::make_shared<T>(T::read(v)); };
}

const QHash<QString, SearchDecoder>& decoders() {
    // "materialGroup" and "measureUnitDefine" list the records their rows
    // expect. "accountingBook" stays undecoded: two forms use it for two
    // different kinds of record.
    static const QHash<QString, SearchDecoder> table{
        {QStringLiteral("accountingCode"), decoderOf<AccountingCode>()},
        {QStringLiteral("accountingCodeVoucher"), decoderOf<AccountingCode>()},
        {QStringLiteral("accountingCodeGroup"), decoderOf<AccountingCodeGroup>()},
        {QStringLiteral("serviceGroup"), decoderOf<MaterialGroupData>()},
        {QStringLiteral("materialGroup"), decoderOf<MaterialGroupData>()},
        {QStringLiteral("accountingFiscalYear"), decoderOf<AccountingFiscalYear>()},
        {QStringLiteral("accountingVoucher"), decoderOf<AccountingVoucher>()},
        {QStringLiteral("measureUnitDefine"), decoderOf<MeasureUnitDefineData>()},
        {QStringLiteral("material"), decoderOf<MaterialOrService>()},
        {QStringLiteral("service"), decoderOf<MaterialOrService>()},
    };
    return table;
}

}  // namespace

const SearchDecoder* searchDecoder(const QString& searchKey) {
    const auto it = decoders().constFind(searchKey);
    return it == decoders().cend() ? nullptr : &it.value();
}

SearchResult SearchResult::read(const JsonValue& o, const QString& searchKey) {
    SearchResult r;
    r.allCount = kjson::requiredInt(o, "allCount");
    r.filteredCount = kjson::requiredInt(o, "filteredCount");
    r.pageNumber = kjson::requiredInt(o, "pageNumber");
    const JsonValue* results = kjson::find(o, "results");
    if (!results || !kjson::isArray(*results)) kjson::fail("results", "a list is required");
    r.succeded = kjson::requiredBool(o, "succeded");
    r.message = kjson::requiredText(o, "message");
    const SearchDecoder* decode = searchDecoder(searchKey);
    if (!decode) return r;
    kjson::DepthGuard guard("results");
    const qsizetype n = kjson::arraySize(*results);
    r.results.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const JsonValue& element = kjson::arrayAt(*results, i);
        if (!kjson::isObject(element)) kjson::failElement("results", i, "an object is required");
        try {
            r.results.append((*decode)(element));
        } catch (const JsonFormatError& e) {
            throw e.withinElement(QStringLiteral("results"), i);
        }
    }
    return r;
}

SearchResult SearchResult::fromJson(const QJsonObject& object, const QString& searchKey) {
    return fromJsonText(kjson::textOf(object), searchKey);
}

SearchResult SearchResult::fromJsonText(QByteArrayView text, const QString& searchKey) {
    std::optional<SearchResult> result;
    kjson::parseObject(text, [&](const JsonValue& v) { result.emplace(read(v, searchKey)); });
    return std::move(*result);
}
