#include "datamodel/personnel.h"

#include "datamodel/orgchart_point.h"
#include "datamodel/person.h"

Personnel Personnel::read(const JsonValue& o) {
    Personnel r;
    r.code = kjson::requiredInt(o, "code");
    r.personnelIndex = kjson::requiredInt(o, "personnelIndex");
    r.personnelType = kjson::requiredInt(o, "personnelType");
    r.fatherName = kjson::optionalText(o, "fatherName");
    r.marriage = kjson::optionalText(o, "marriage");
    r.birthPlace = kjson::optionalText(o, "birthPlace");
    r.livingTown = kjson::optionalText(o, "livingTown");
    r.religion = kjson::optionalText(o, "religion");
    r.idPlace = kjson::optionalText(o, "idPlace");
    r.proficiency = kjson::optionalText(o, "proficiency");
    r.associationCode = kjson::optionalText(o, "associationCode");
    r.gCode = kjson::optionalInt(o, "gCode");
    r.clinicCode = kjson::optionalInt(o, "clinicCode");
    r.description = kjson::optionalText(o, "description");
    r.isActive = kjson::optionalBool(o, "isActive");
    r.distributionCode = kjson::optionalInt(o, "distributionCode");
    r.drugRelatedTraining = kjson::optionalInt(o, "drugRelatedTraining");
    r.defaultOrgChartPointID = kjson::optionalInt(o, "defaultOrgChartPointID");
    r.defaultOrgChartPoint = kjson::optionalRecord<OrgChartPoint>(o, "defaultOrgChartPoint");
    r.person = kjson::optionalRecord<Person>(o, "person");
    r.orgChartPoints = kjson::optionalList<OrgChartPoint>(o, "orgChartPoints");
    return r;
}

void Personnel::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("personnelIndex").value(personnelIndex);
    out.key("personnelType").value(personnelType);
    out.key("fatherName").value(fatherName);
    out.key("marriage").value(marriage);
    out.key("birthPlace").value(birthPlace);
    out.key("livingTown").value(livingTown);
    out.key("religion").value(religion);
    out.key("idPlace").value(idPlace);
    out.key("proficiency").value(proficiency);
    out.key("associationCode").value(associationCode);
    out.key("gCode").value(gCode);
    out.key("clinicCode").value(clinicCode);
    out.key("description").value(description);
    out.key("isActive").value(isActive);
    out.key("distributionCode").value(distributionCode);
    out.key("drugRelatedTraining").value(drugRelatedTraining);
    out.key("defaultOrgChartPointID").value(defaultOrgChartPointID);
    out.key("defaultOrgChartPoint").record(defaultOrgChartPoint);
    out.key("person").record(person);
    out.key("orgChartPoints").records(orgChartPoints);
    out.endObject();
}
