#pragma once

// The form of a text that searches compare: the same word typed on an Arabic
// or a Persian keyboard, with or without joiners, with Persian, Arabic-Indic
// or ASCII digits, reads the same.

#include <string>
#include <string_view>

namespace kez::server {

// Arabic yeh and kaf become the Persian letters; zero-width non-joiners and
// tatweels go; Persian and Arabic-Indic digits become ASCII; ASCII letters
// become lower case; runs of blanks become one space, none at either end.
// Bytes that are not UTF-8 become U+FFFD.
std::string searchNormal(std::string_view text);

// What a record keeps as its search column: its texts normalised, one per line
// (a normalised query holds no line break, so a match never spans two texts).
std::string searchColumn(std::initializer_list<std::string_view> texts);

// A LIKE pattern (escape character '\') finding the normalised query anywhere.
std::string containsPattern(std::string_view normalisedQuery);

// Whether SQLite's trigram index of the search texts can find the normalised
// query: it must hold a trigram, three characters at least.
bool holdsTrigram(std::string_view normalisedQuery);

// The normalised query as one FTS5 phrase (every character literal, quotes
// doubled): the rows holding it as a substring.
std::string containsPhrase(std::string_view normalisedQuery);

}  // namespace kez::server
