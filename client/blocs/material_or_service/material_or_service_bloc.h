#pragma once

#include <memory>

#include "blocs/bloc.h"
#include "blocs/material_or_service/material_or_service_event.h"
#include "blocs/save_guard.h"
#include "repository/material_repository.h"

// The state behind the goods and the services forms: the tenant's material
// on show, its mode and the message of the last call.
class MaterialOrServiceBloc : public FormBloc<TenantMaterial> {
public:
    explicit MaterialOrServiceBloc(std::shared_ptr<MaterialRepository> repository);

private:
    QCoro::Task<> _onNewMaterialOrService(NewMaterialOrService event);
    QCoro::Task<> _onInsertMaterialOrService(InsertMaterialOrService event);
    QCoro::Task<> _onUpdateMaterialOrService(UpdateMaterialOrService event);
    QCoro::Task<> _onDeleteMaterialOrService(DeleteMaterialOrService event);
    QCoro::Task<> _onCheckIfMaterialOrServiceEists(CheckIfMaterialOrServiceEists event);
    QCoro::Task<> _onRefreshMaterialOrService(RefreshMaterialOrService event);

    // Loading; the inputs keep what the user typed while the call runs.
    void publishLoading();
    void publishFailure(const QString& message, bool toInsert = false);

    std::shared_ptr<MaterialRepository> repository_;
    // Inserts and updates: one at a time.
    SaveGuard saves_;
};
