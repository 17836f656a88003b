#pragma once

// A department that depends on another. Reading picks the kind by
// "dependencyTypeCode": 1 master, 2 observer, anything else a plain one.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class DepartmentDependent : public Mapable {
public:
    int dependentCode = 0;
    int departmentCode = 0;
    std::optional<int> dependencyTypeCode;

    KEZ_JSON_READERS(DepartmentDependent)
    void writeJson(JsonWriter& out) const override;

    // The master, observer or plain kind, by "dependencyTypeCode".
    static std::shared_ptr<DepartmentDependent> readShared(const JsonValue& object);
};

class MasterDepartmentDependent : public DepartmentDependent {
public:
    MasterDepartmentDependent() = default;
    explicit MasterDepartmentDependent(const DepartmentDependent& d) : DepartmentDependent(d) {}
};

class ObserverDepartmentDependent : public DepartmentDependent {
public:
    ObserverDepartmentDependent() = default;
    explicit ObserverDepartmentDependent(const DepartmentDependent& d) : DepartmentDependent(d) {}
};
