/*
 * Declares the Department record: two plain integer codes, optional scalar fields, and nested
 * lists and records of related types that the .cpp reads and writes.
 */
#pragma once

// A department of a tenant's organisation.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

// Forward declarations suffice because the class holds these types only through shared_ptr.
class DepartmentDependent;
class OrgChartPosition;
class OrgChartPoint;
class DepartmentDependency;
class Person;
class DepartmentWorkShift;

class Department : public Mapable {
public:
    // code and personCode are plain ints, since read requires both.
    int code = 0;
    int personCode = 0;
    std::optional<QString> departmentTitle;
    std::optional<QString> departmentName;
    std::optional<int> departmentType;
    std::optional<int> departmentBusinessType;
    std::optional<int> parentNode;
    std::optional<QString> address;
    std::optional<QString> phoneNo;
    std::optional<QString> faxNo;
    std::optional<QString> description;
    std::optional<int> workShiftTypeCode;
    // The outer optional lets an absent list be told apart from an empty one.
    std::optional<QList<std::shared_ptr<DepartmentDependent>>> dependedDepartments;
    std::optional<QList<std::shared_ptr<OrgChartPosition>>> orgChartPositions;
    std::optional<QList<std::shared_ptr<OrgChartPoint>>> orgChartPoints;
    std::optional<QList<std::shared_ptr<DepartmentDependency>>> departmentDependencies;
    std::optional<QList<std::shared_ptr<DepartmentDependent>>> departmentDependents;
    std::shared_ptr<Person> person;
    std::shared_ptr<Department> parentDepartment;
    // The class holds itself through shared_ptr in parentDepartment and childDepartments, which an
    // incomplete type allows.
    std::optional<QList<std::shared_ptr<Department>>> childDepartments;
    std::optional<QList<std::shared_ptr<DepartmentWorkShift>>> departmentWorkShifts;

    KEZ_JSON_READERS(Department)
    void writeJson(JsonWriter& out) const override;
};
