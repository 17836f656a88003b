#include "datamodel/person_email_address.h"

#include "datamodel/person.h"

PersonEmailAddress PersonEmailAddress::read(const JsonValue& o) {
    PersonEmailAddress r;
    r.emailAddressID = kjson::requiredInt(o, "emailAddressID");
    r.personCode = kjson::requiredInt(o, "personCode");
    r.emailAddress = kjson::requiredText(o, "emailAddress");
    r.emailAddressPrefix = kjson::optionalText(o, "emailAddressPrefix");
    r.emailAddressType = kjson::optionalInt(o, "emailAddressType");
    r.testCodeSentDateTime = kjson::optionalDate(o, "testCodeSentDateTime");
    r.testCodeReceiveDateTime = kjson::optionalDate(o, "testCodeReceiveDateTime");
    r.testCode = kjson::optionalText(o, "testCode");
    r.testCodeConfirmed = kjson::optionalBool(o, "testCodeConfirmed");
    r.person = kjson::optionalRecord<Person>(o, "person");
    return r;
}

void PersonEmailAddress::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("emailAddressID").value(emailAddressID);
    out.key("personCode").value(personCode);
    out.key("emailAddress").value(emailAddress);
    out.key("emailAddressPrefix").value(emailAddressPrefix);
    out.key("emailAddressType").value(emailAddressType);
    out.key("testCodeSentDateTime").value(testCodeSentDateTime);
    out.key("testCodeReceiveDateTime").value(testCodeReceiveDateTime);
    out.key("testCode").value(testCode);
    out.key("testCodeConfirmed").value(testCodeConfirmed);
    out.key("person").record(person);
    out.endObject();
}
