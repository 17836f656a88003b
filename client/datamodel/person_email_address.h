#pragma once

// An e-mail address of a person.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class Person;

class PersonEmailAddress : public Mapable {
public:
    int emailAddressID = 0;
    int personCode = 0;
    QString emailAddress;
    std::optional<QString> emailAddressPrefix;
    std::optional<int> emailAddressType;
    std::optional<QDateTime> testCodeSentDateTime;
    std::optional<QDateTime> testCodeReceiveDateTime;
    std::optional<QString> testCode;
    std::optional<bool> testCodeConfirmed;
    std::shared_ptr<Person> person;

    KEZ_JSON_READERS(PersonEmailAddress)
    void writeJson(JsonWriter& out) const override;
};
