#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "datamodel/material_or_service.h"

// Goods and services are one record; what tells them apart is the group
// tree a form files them under, and the words its messages use.
enum class MaterialKind { goods, services };

struct NewMaterialOrService {
    int tenantID = 0;
    MaterialKind kind = MaterialKind::goods;
    friend bool operator==(const NewMaterialOrService&, const NewMaterialOrService&) = default;
};
// The material of the form's inputs, filed under the picked group (none: no group).
struct InsertMaterialOrService {
    std::shared_ptr<const MaterialOrService> record;
    std::optional<int> materialGroupCode;
    MaterialKind kind = MaterialKind::goods;
    friend bool operator==(const InsertMaterialOrService&, const InsertMaterialOrService&) = default;
};
struct UpdateMaterialOrService {
    std::shared_ptr<const MaterialOrService> record;
    std::optional<int> materialGroupCode;
    MaterialKind kind = MaterialKind::goods;
    friend bool operator==(const UpdateMaterialOrService&, const UpdateMaterialOrService&) = default;
};
// The code of the material on show.
struct DeleteMaterialOrService {
    QString code;
    int tenantID = 0;
    MaterialKind kind = MaterialKind::goods;
    friend bool operator==(const DeleteMaterialOrService&, const DeleteMaterialOrService&) = default;
};
// A code typed into the form and Enter pressed.
struct CheckIfMaterialOrServiceEists {
    QString code;
    int tenantID = 0;
    int pointID = 0;
    friend bool operator==(const CheckIfMaterialOrServiceEists&,
                           const CheckIfMaterialOrServiceEists&) = default;
};
// "-" asks for the material to show first, of the kind given (1 goods,
// 2 services; none: of any kind).
struct RefreshMaterialOrService {
    QString code;
    int tenantID = 0;
    std::optional<int> materialType;
    friend bool operator==(const RefreshMaterialOrService&, const RefreshMaterialOrService&) = default;
};
