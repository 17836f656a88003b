#include "datamodel/person_phone_number.h"

PersonPhoneNumber PersonPhoneNumber::read(const JsonValue& o) {
    PersonPhoneNumber r;
    r.phoneNumberID = kjson::requiredInt(o, "phoneNumberID");
    r.personCode = kjson::requiredInt(o, "personCode");
    r.phoneNumber = kjson::requiredText(o, "phoneNumber");
    r.phoneNumberPrefix = kjson::optionalText(o, "phoneNumberPrefix");
    r.phoneNumberType = kjson::optionalInt(o, "phoneNumberType");
    r.testCodeSentDateTime = kjson::optionalDate(o, "testCodeSentDateTime");
    r.testCodeReceiveDateTime = kjson::optionalDate(o, "testCodeReceiveDateTime");
    r.testCode = kjson::optionalText(o, "testCode");
    r.testCodeConfirmed = kjson::optionalBool(o, "testCodeConfirmed");
    return r;
}

void PersonPhoneNumber::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("phoneNumberID").value(phoneNumberID);
    out.key("personCode").value(personCode);
    out.key("phoneNumber").value(phoneNumber);
    out.key("phoneNumberPrefix").value(phoneNumberPrefix);
    out.key("phoneNumberType").value(phoneNumberType);
    out.key("testCodeSentDateTime").value(testCodeSentDateTime);
    out.key("testCodeReceiveDateTime").value(testCodeReceiveDateTime);
    out.key("testCode").value(testCode);
    out.key("testCodeConfirmed").value(testCodeConfirmed);
    out.endObject();
}
