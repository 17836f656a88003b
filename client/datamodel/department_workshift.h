/*
 * Declares DepartmentWorkShift: codes, audit fields, a start and end time held as microsecond
 * durations, and optional nested department and shift records.
 */
#pragma once

// A work shift of a department.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"
#include "datamodel/work_time.h"

// Forward declarations suffice because both records are held through shared_ptr; the .cpp includes
// the full headers.
class Department;
class WorkShift;

class DepartmentWorkShift : public Mapable {
public:
    int departmentCode = 0;
    int workShiftCode = 0;
    std::optional<int> orgChartTemplateID;
    std::optional<int> orgChartTemplateEnforce;
    std::optional<int> shiftDeletedUserId;
    std::optional<QDateTime> shiftCreateDateTime;
    std::optional<QDateTime> shiftDeletedDateTime;
    // The duration is not bounded to a day: "25:00" reads as 90,000,000,000 microseconds without
    // error.
    std::optional<std::chrono::microseconds> startTime;
    std::optional<std::chrono::microseconds> endTime;
    std::optional<bool> isTemporaryShift;
    std::shared_ptr<Department> department;
    std::shared_ptr<WorkShift> workShift;

    KEZ_JSON_READERS(DepartmentWorkShift)
    void writeJson(JsonWriter& out) const override;
};
