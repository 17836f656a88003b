#pragma once

// A person employed by a tenant.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class OrgChartPoint;
class Person;

class Personnel : public Mapable {
public:
    int code = 0;
    int personnelIndex = 0;
    int personnelType = 0;
    std::optional<QString> fatherName;
    std::optional<QString> marriage;
    std::optional<QString> birthPlace;
    std::optional<QString> livingTown;
    std::optional<QString> religion;
    std::optional<QString> idPlace;
    std::optional<QString> proficiency;
    std::optional<QString> associationCode;
    std::optional<int> gCode;
    std::optional<int> clinicCode;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<int> distributionCode;
    std::optional<int> drugRelatedTraining;
    std::optional<int> defaultOrgChartPointID;
    std::shared_ptr<OrgChartPoint> defaultOrgChartPoint;
    std::shared_ptr<Person> person;
    std::optional<QList<std::shared_ptr<OrgChartPoint>>> orgChartPoints;

    KEZ_JSON_READERS(Personnel)
    void writeJson(JsonWriter& out) const override;
};
