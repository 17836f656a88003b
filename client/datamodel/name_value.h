#pragma once

#include <QString>

// One item of a fixed choice list: the label shown and the code stored.
struct NameValue {
    QString name;
    int value = 0;

    friend bool operator==(const NameValue&, const NameValue&) = default;
};
