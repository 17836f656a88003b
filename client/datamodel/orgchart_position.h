#pragma once

// A position of the organisation chart; the user's role is one of these.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class Department;
class WorkShift;
class OrgChartPoint;

class OrgChartPosition : public Mapable {
public:
    int positionID = 0;
    int departmentCode = 0;
    int workShiftCode = 0;
    std::optional<int> parentPositionId;
    std::optional<int> templatePositionId;
    std::optional<QString> positionName;
    std::optional<QString> description;
    std::optional<bool> isShiftBoss;
    std::optional<bool> isNecessary;
    std::optional<bool> canHaveReplacement;
    std::optional<bool> canHaveWorkSchedule;
    std::shared_ptr<Department> department;
    std::optional<QList<std::shared_ptr<OrgChartPosition>>> childOrgChartPositions;
    std::shared_ptr<OrgChartPosition> parentOrgChartPosition;
    std::shared_ptr<WorkShift> workShift;
    std::optional<QList<std::shared_ptr<OrgChartPoint>>> orgChartPoints;

    KEZ_JSON_READERS(OrgChartPosition)
    void writeJson(JsonWriter& out) const override;
};
