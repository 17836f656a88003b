#include "datamodel/person.h"

#include "datamodel/person_email_address.h"
#include "datamodel/person_phone_number.h"
#include "datamodel/personnel.h"
#include "datamodel/tenant.h"

Person Person::read(const JsonValue& o) {
    Person r;
    r.code = kjson::requiredInt(o, "code");
    r.personTypeCode = kjson::optionalInt(o, "personTypeCode");
    r.authenticatedState = kjson::optionalInt(o, "authenticatedState");
    r.citizenshipState = kjson::optionalInt(o, "citizenshipState");
    r.personFirstName = kjson::optionalText(o, "personFirstName");
    r.personName = kjson::optionalText(o, "personName");
    r.sex = kjson::optionalBool(o, "sex");
    r.groupCode = kjson::optionalInt(o, "groupCode");
    r.nationalCode = kjson::optionalText(o, "nationalCode");
    r.economicNo = kjson::optionalText(o, "economicNo");
    r.iDNo = kjson::optionalInt(o, "iDNo");
    r.postalCode = kjson::optionalText(o, "postalCode");
    r.address = kjson::optionalText(o, "address");
    r.webSiteUrl = kjson::optionalText(o, "webSiteUrl");
    r.visitorCode = kjson::optionalInt(o, "visitorCode");
    r.positionPath = kjson::optionalInt(o, "positionPath");
    r.giftPoint = kjson::optionalInt(o, "giftPoint");
    r.hasGift = kjson::optionalBool(o, "hasGift");
    r.customerCredit = kjson::optionalReal(o, "customerCredit");
    r.businessType = kjson::optionalInt(o, "businessType");
    r.visitorPercent = kjson::optionalReal(o, "visitorPercent");
    r.inBlackList = kjson::optionalBool(o, "inBlackList");
    r.businessMould = kjson::optionalInt(o, "businessMould");
    r.accCode = kjson::optionalText(o, "accCode");
    r.visitorBesAccount = kjson::optionalText(o, "visitorBesAccount");
    r.description = kjson::optionalText(o, "description");
    r.lastBreakePoint = kjson::optionalText(o, "lastBreakePoint");
    r.defaultBankCode = kjson::optionalInt(o, "defaultBankCode");
    r.logoImageId = kjson::optionalInt(o, "logoImageId");
    r.newsLetterSetting = kjson::optionalInt(o, "newsLetterSetting");
    r.sCMCode = kjson::optionalText(o, "sCMCode");
    r.birthDateTime = kjson::optionalDate(o, "birthDateTime");
    r.deactivateDateTime = kjson::optionalDate(o, "deactivateDateTime");
    r.deactivateUserID = kjson::optionalInt(o, "deactivateUserID");
    r.modifiedDateTime = kjson::optionalDate(o, "modifiedDateTime");
    r.modifiedUserID = kjson::optionalInt(o, "modifiedUserID");
    r.deletedDateTime = kjson::optionalDate(o, "deletedDateTime");
    r.deletedUserID = kjson::optionalInt(o, "deletedUserID");
    r.deathDateTime = kjson::optionalDate(o, "deathDateTime");
    r.deathUserID = kjson::optionalInt(o, "deathUserID");
    r.defaultEmailId = kjson::optionalInt(o, "defaultEmailId");
    r.defaultPhoneNumberId = kjson::optionalInt(o, "defaultPhoneNumberId");
    r.edjucationCode = kjson::optionalInt(o, "edjucationCode");
    r.personPhoneNumbers = kjson::optionalList<PersonPhoneNumber>(o, "personPhoneNumbers");
    r.personEmailAddresses = kjson::optionalList<PersonEmailAddress>(o, "personEmailAddresses");
    r.personnel = kjson::optionalRecord<Personnel>(o, "personnel");
    r.tenant = kjson::optionalRecord<Tenant>(o, "tenant");
    return r;
}

void Person::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("Code").value(code);
    out.key("PersonTypeCode").value(personTypeCode);
    out.key("AuthenticatedState").value(authenticatedState);
    out.key("CitizenshipState").value(citizenshipState);
    out.key("PersonFirstName").value(personFirstName);
    out.key("PersonName").value(personName);
    out.key("Sex").value(sex);
    out.key("GroupCode").value(groupCode);
    out.key("NationalCode").value(nationalCode);
    out.key("EconomicNo").value(economicNo);
    out.key("IDNo").value(iDNo);
    out.key("PostalCode").value(postalCode);
    out.key("Address").value(address);
    out.key("WebSiteUrl").value(webSiteUrl);
    out.key("VisitorCode").value(visitorCode);
    out.key("PositionPath").value(positionPath);
    out.key("GiftPoint").value(giftPoint);
    out.key("HasGift").value(hasGift);
    out.key("CustomerCredit").value(customerCredit);
    out.key("BusinessType").value(businessType);
    out.key("VisitorPercent").value(visitorPercent);
    out.key("InBlackList").value(inBlackList);
    out.key("BusinessMould").value(businessMould);
    out.key("AccCode").value(accCode);
    out.key("BedAccount").null();
    out.key("BesAccount").null();
    out.key("VisitorBesAccount").value(visitorBesAccount);
    out.key("Description").value(description);
    out.key("LastBreakePoint").value(lastBreakePoint);
    out.key("DefaultBankCode").value(defaultBankCode);
    out.key("LogoImageId").value(logoImageId);
    out.key("NewsLetterSetting").value(newsLetterSetting);
    out.key("SCMCode").value(sCMCode);
    out.key("BirthDateTime").value(birthDateTime);
    out.key("DeactivateDateTime").value(deactivateDateTime);
    out.key("DeactivateUserID").value(deactivateUserID);
    out.key("ModifiedDateTime").value(modifiedDateTime);
    out.key("ModifiedUserID").value(modifiedUserID);
    out.key("DeletedDateTime").value(deletedDateTime);
    out.key("DeletedUserID").value(deletedUserID);
    out.key("DeathDateTime").value(deathDateTime);
    out.key("DeathUserID").value(deathUserID);
    out.key("DefaultEmailId").value(defaultEmailId);
    out.key("DefaultPhoneNumberId").value(defaultPhoneNumberId);
    out.key("EdjucationCode").value(edjucationCode);
    out.key("personnel").record(personnel);
    out.key("tenant").record(tenant);
    out.endObject();
}
