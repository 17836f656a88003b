#pragma once

// One libFuzzer entry per record decoder: whatever the bytes, decoding either
// gives a record or throws JsonFormatError; what a record writes is valid JSON
// and, for records that hold no person (a person is written under other keys
// than it is read from), reads back to the same text.

#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "datamodel/json_error.h"

template <class T>
int fuzzRecord(const std::uint8_t* data, std::size_t size, bool writesWhatItReads = true) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray written;
    try {
        written = T::fromJsonText(text).toJsonText();
    } catch (const JsonFormatError&) {
        return 0;
    }
    QJsonParseError error;
    QJsonDocument::fromJson(written, &error);
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "written text is not JSON: %s\n", written.constData());
        std::abort();
    }
    if (!writesWhatItReads) return 0;
    try {
        if (T::fromJsonText(written).toJsonText() != written) {
            std::fprintf(stderr, "written text does not read back: %s\n", written.constData());
            std::abort();
        }
    } catch (const JsonFormatError& e) {
        std::fprintf(stderr, "written text is refused (%s): %s\n", e.what(), written.constData());
        std::abort();
    }
    return 0;
}

#define KEZ_FUZZ_RECORD(T, ...)                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return fuzzRecord<T>(data, size __VA_OPT__(, ) __VA_ARGS__);                    \
    }
