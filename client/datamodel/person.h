#pragma once

// A natural or legal person. Read under lower camel case keys, written under
// upper camel case ones (the server's contract); the phone and e-mail lists
// are read only, the two account texts are never read and written as null.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class PersonPhoneNumber;
class PersonEmailAddress;
class Personnel;
class Tenant;

class Person : public Mapable {
public:
    int code = 0;
    std::optional<int> personTypeCode;
    std::optional<int> authenticatedState;
    std::optional<int> citizenshipState;
    std::optional<QString> personFirstName;
    std::optional<QString> personName;
    std::optional<bool> sex;
    std::optional<int> groupCode;
    std::optional<QString> nationalCode;
    std::optional<QString> economicNo;
    std::optional<int> iDNo;
    std::optional<QString> postalCode;
    std::optional<QString> address;
    std::optional<QString> webSiteUrl;
    std::optional<int> visitorCode;
    std::optional<int> positionPath;
    std::optional<int> giftPoint;
    std::optional<bool> hasGift;
    std::optional<double> customerCredit;
    std::optional<int> businessType;
    std::optional<double> visitorPercent;
    std::optional<bool> inBlackList;
    std::optional<int> businessMould;
    std::optional<QString> accCode;
    std::optional<QString> bedAccount;
    std::optional<QString> besAccount;
    std::optional<QString> visitorBesAccount;
    std::optional<QString> description;
    std::optional<QString> lastBreakePoint;
    std::optional<int> defaultBankCode;
    std::optional<int> logoImageId;
    std::optional<int> newsLetterSetting;
    std::optional<QString> sCMCode;
    std::optional<QDateTime> birthDateTime;
    std::optional<QDateTime> deactivateDateTime;
    std::optional<int> deactivateUserID;
    std::optional<QDateTime> modifiedDateTime;
    std::optional<int> modifiedUserID;
    std::optional<QDateTime> deletedDateTime;
    std::optional<int> deletedUserID;
    std::optional<QDateTime> deathDateTime;
    std::optional<int> deathUserID;
    std::optional<int> defaultEmailId;
    std::optional<int> defaultPhoneNumberId;
    std::optional<int> edjucationCode;
    std::optional<QList<std::shared_ptr<PersonPhoneNumber>>> personPhoneNumbers;
    std::optional<QList<std::shared_ptr<PersonEmailAddress>>> personEmailAddresses;
    std::shared_ptr<Personnel> personnel;
    std::shared_ptr<Tenant> tenant;

    KEZ_JSON_READERS(Person)
    void writeJson(JsonWriter& out) const override;
};
