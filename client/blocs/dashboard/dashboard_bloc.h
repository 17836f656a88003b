#pragma once

#include <memory>

#include "blocs/bloc.h"
#include "blocs/dashboard/dashboard_event.h"
#include "blocs/dashboard/dashboard_state.h"

class DashboardRepository;

// The dashboard's figures: read in one request, again on every refresh; the
// latest request is the one that shows. Choosing the accounts stores the
// choice and reads the figures again.
class DashboardBloc : public Bloc<DashboardState> {
public:
    explicit DashboardBloc(std::shared_ptr<DashboardRepository> repository);

private:
    QCoro::Task<> _onLoad(LoadDashboard event);
    QCoro::Task<> _onChoose(ChooseDashboardAccounts event);
    QCoro::Task<> load(DashboardParams params);

    std::shared_ptr<DashboardRepository> repository_;
    quint64 request_ = 0;
};
