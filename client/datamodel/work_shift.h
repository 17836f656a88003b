#pragma once

// A named work shift with its hours.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"
#include "datamodel/work_time.h"

class WorkShift : public Mapable {
public:
    int code = 0;
    std::optional<QString> shiftName;
    std::optional<std::chrono::microseconds> startTime;
    std::optional<std::chrono::microseconds> endTime;
    std::optional<QString> description;

    KEZ_JSON_READERS(WorkShift)
    void writeJson(JsonWriter& out) const override;
};
