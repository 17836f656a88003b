#include "datamodel/point_simple_data.h"

PointSimpleData PointSimpleData::read(const JsonValue& o) {
    PointSimpleData r;
    r.pointPositionID = kjson::optionalInt(o, "pointPositionID");
    r.pointDepartmentCode = kjson::optionalInt(o, "pointDepartmentCode");
    r.pointWorkShiftCode = kjson::optionalInt(o, "pointWorkShiftCode");
    r.pointPersonnelCode = kjson::optionalInt(o, "pointPersonnelCode");
    r.pointStartDate = kjson::optionalDate(o, "pointStartDate");
    r.pointEndDate = kjson::optionalDate(o, "pointEndDate");
    r.pointDescription = kjson::optionalText(o, "pointDescription");
    r.pointIsSubstitute = kjson::optionalBool(o, "pointIsSubstitute");
    r.personFirstName = kjson::optionalText(o, "personFirstName");
    r.personLastName = kjson::optionalText(o, "personLastName");
    r.personSex = kjson::optionalBool(o, "personSex");
    r.positionName = kjson::optionalText(o, "positionName");
    r.departmentTitle = kjson::optionalText(o, "departmentTitle");
    r.departmentName = kjson::optionalText(o, "departmentName");
    return r;
}

void PointSimpleData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("pointPositionID").value(pointPositionID);
    out.key("pointDepartmentCode").value(pointDepartmentCode);
    out.key("pointWorkShiftCode").value(pointWorkShiftCode);
    out.key("pointPersonnelCode").value(pointPersonnelCode);
    out.key("pointStartDate").value(pointStartDate);
    out.key("pointEndDate").value(pointEndDate);
    out.key("pointDescription").value(pointDescription);
    out.key("pointIsSubstitute").value(pointIsSubstitute);
    out.key("personFirstName").value(personFirstName);
    out.key("personLastName").value(personLastName);
    out.key("personSex").value(personSex);
    out.key("positionName").value(positionName);
    out.key("departmentTitle").value(departmentTitle);
    out.key("departmentName").value(departmentName);
    out.endObject();
}

#include "repository/extension_methods.h"

QString PointSimpleData::pointFullName() const {
    const QString title = QString::fromUtf16(personSex.value_or(false) ? u"آقای" : u"خانم");
    const bool hasFirst = personFirstName.has_value();
    const bool hasLast = personLastName.has_value();
    if (hasFirst && hasLast)
        return title + QLatin1Char(' ') + *personFirstName + QLatin1Char(' ') + *personLastName;
    if (hasFirst) return title + QLatin1Char(' ') + *personFirstName;
    if (hasLast) return title + QStringLiteral("  ") + *personLastName;
    return QString::fromUtf16(u"شخص نامعلوم");
}

QString PointSimpleData::pointFullDescription() const {
    QString text = pointFullName();
    if (!isNullEmptyOrWhitespace(departmentName.value_or(QString())))
        text += QString::fromUtf16(u" واحد:  ") + *departmentName;
    if (!isNullEmptyOrWhitespace(positionName.value_or(QString())))
        text += QString::fromUtf16(u" سمت:  ") + *positionName;
    return text;
}
