#pragma once

// The organisation point (a person in a position of a department) that
// created, certified or voided a voucher.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class PointSimpleData : public Mapable {
public:
    std::optional<int> pointPositionID;
    std::optional<int> pointDepartmentCode;
    std::optional<int> pointWorkShiftCode;
    std::optional<int> pointPersonnelCode;
    std::optional<QDateTime> pointStartDate;
    std::optional<QDateTime> pointEndDate;
    std::optional<QString> pointDescription;
    std::optional<bool> pointIsSubstitute;
    std::optional<QString> personFirstName;
    std::optional<QString> personLastName;
    std::optional<bool> personSex;
    std::optional<QString> positionName;
    std::optional<QString> departmentTitle;
    std::optional<QString> departmentName;

    KEZ_JSON_READERS(PointSimpleData)
    void writeJson(JsonWriter& out) const override;

    // Field by field (the base holds no data).
    friend bool operator==(const PointSimpleData& a, const PointSimpleData& b) {
        return a.pointPositionID == b.pointPositionID && a.pointDepartmentCode == b.pointDepartmentCode &&
               a.pointWorkShiftCode == b.pointWorkShiftCode && a.pointPersonnelCode == b.pointPersonnelCode &&
               a.pointStartDate == b.pointStartDate && a.pointEndDate == b.pointEndDate &&
               a.pointDescription == b.pointDescription && a.pointIsSubstitute == b.pointIsSubstitute &&
               a.personFirstName == b.personFirstName && a.personLastName == b.personLastName &&
               a.personSex == b.personSex && a.positionName == b.positionName &&
               a.departmentTitle == b.departmentTitle && a.departmentName == b.departmentName;
    }

    // Title and names of the person ("unknown person" without names).
    QString pointFullName() const;
    // The full name, then the department and the position when given.
    QString pointFullDescription() const;
};
