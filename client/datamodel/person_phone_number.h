#pragma once

// A phone number of a person.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class PersonPhoneNumber : public Mapable {
public:
    int phoneNumberID = 0;
    int personCode = 0;
    QString phoneNumber;
    std::optional<QString> phoneNumberPrefix;
    std::optional<int> phoneNumberType;
    std::optional<QDateTime> testCodeSentDateTime;
    std::optional<QDateTime> testCodeReceiveDateTime;
    std::optional<QString> testCode;
    std::optional<bool> testCodeConfirmed;

    KEZ_JSON_READERS(PersonPhoneNumber)
    void writeJson(JsonWriter& out) const override;
};
