#pragma once

// One personnel member placed on one position of one department and shift
// for a period.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class Personnel;
class Department;
class OrgChartPosition;

class OrgChartPoint : public Mapable {
public:
    int idenCode = 0;
    std::optional<int> positionId;
    std::optional<int> departmentCode;
    std::optional<int> workShiftCode;
    std::optional<int> personnelCode;
    std::optional<QDateTime> pointStartDate;
    std::optional<QDateTime> pointEndDate;
    std::optional<QString> description;
    std::optional<bool> isSubstitute;
    std::shared_ptr<Personnel> personnel;
    std::shared_ptr<Department> department;
    std::shared_ptr<OrgChartPosition> orgChartPosition;

    KEZ_JSON_READERS(OrgChartPoint)
    void writeJson(JsonWriter& out) const override;
};
