/*
 * Loads the dashboard figures and stores the account choice through the repository, publishing the
 * state around each request. A counter lets only the newest load publish its result. A successful
 * save bumps the saved count and then loads again.
 */
#include "blocs/dashboard/dashboard_bloc.h"

#include "blocs/dashboard/dashboard_texts.h"
#include "repository/dashboard_repository.h"

DashboardBloc::DashboardBloc(std::shared_ptr<DashboardRepository> repository)
    : Bloc<DashboardState>(DashboardState{}), repository_(std::move(repository)) {
    on<LoadDashboard>([this](LoadDashboard event) { return _onLoad(std::move(event)); });
    on<ChooseDashboardAccounts>(
        [this](ChooseDashboardAccounts event) { return _onChoose(std::move(event)); });
}

QCoro::Task<> DashboardBloc::_onLoad(LoadDashboard event) {
    co_await load(std::move(event.params));
}

QCoro::Task<> DashboardBloc::load(DashboardParams params) {
    // Each load takes a new number. If another load starts during the wait, this one publishes
    // nothing and the newer result is shown.
    const quint64 request = ++request_;
    DashboardState loading = state();
    loading.isLoading = true;
    loading.failure.clear();
    publish(loading);
    std::shared_ptr<const DashboardFigures> figures;
    QString failure;
    try {
        figures = std::make_shared<const DashboardFigures>(co_await repository_->figures(params));
    } catch (...) {
        failure =
            QString::fromUtf16(DashboardTexts::failedPrefix) + describeFailure(std::current_exception());
    }
    if (request != request_) co_return;
    DashboardState next = state();
    next.isLoading = false;
    next.failure = failure;
    // A failed load keeps the figures already shown.
    if (figures) next.figures = figures;
    publish(next);
}

QCoro::Task<> DashboardBloc::_onChoose(ChooseDashboardAccounts event) {
    // A save requested while one is running is dropped.
    if (state().isSaving) co_return;
    DashboardState saving = state();
    saving.isSaving = true;
    saving.saveFailure.clear();
    publish(saving);
    QString failure;
    try {
        co_await repository_->chooseAccounts(event.choice);
    } catch (...) {
        failure =
            QString::fromUtf16(DashboardTexts::saveFailedPrefix) + describeFailure(std::current_exception());
    }
    DashboardState next = state();
    next.isSaving = false;
    next.saveFailure = failure;
    // saved only grows, once per stored choice, so a listener can tell each success apart.
    if (failure.isEmpty()) ++next.saved;
    publish(next);
    if (failure.isEmpty()) co_await load(std::move(event.params));
}
