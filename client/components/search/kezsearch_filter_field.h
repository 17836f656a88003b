#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "blocs/search/kezsearch_state.h"
#include "datamodel/name_value.h"

// A filter a search modal offers: the value travels under `key`.
struct SearchFilterField {
    QString key;
    QString label;
};

// A filter chosen from a list.
struct SearchDropdownField : SearchFilterField {
    QList<NameValue> items;
};

// The texts of one row of a search list.
struct SearchRowTexts {
    QString title;
    std::optional<QString> subtitle;
};
using SearchRowBuilder = std::function<SearchRowTexts(const SearchRecord& record)>;
