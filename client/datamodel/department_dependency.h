/*
 * Declares DepartmentDependency, which holds its department both as departmentCode and as an
 * optional nested Department. The nested record is held through shared_ptr, so a forward
 * declaration of Department is enough.
 */
#pragma once

// A dependency of a department.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class Department;

class DepartmentDependency : public Mapable {
public:
    int idenCode = 0;
    std::optional<int> dependencyType;
    std::optional<int> dependentType;
    std::optional<int> dependentCode;
    std::optional<int> departmentCode;
    std::shared_ptr<Department> department;

    KEZ_JSON_READERS(DepartmentDependency)
    void writeJson(JsonWriter& out) const override;
};
