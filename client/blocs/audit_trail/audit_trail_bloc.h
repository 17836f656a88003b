#pragma once

#include <memory>

#include "blocs/audit_trail/audit_trail_event.h"
#include "blocs/audit_trail/audit_trail_state.h"
#include "blocs/bloc.h"

class AuditTrailRepository;

// The audit trail: the first page, then a page more each time the list
// reaches its end. A trail opened anew drops the pages of the one before,
// even those still under way.
class AuditTrailBloc : public Bloc<AuditTrailState> {
public:
    explicit AuditTrailBloc(std::shared_ptr<AuditTrailRepository> repository);

    static constexpr int pageSize = 100;

private:
    QCoro::Task<> _onOpen(OpenAuditTrail event);
    QCoro::Task<> _onMore(LoadMoreAuditTrail event);

    std::shared_ptr<AuditTrailRepository> repository_;
    quint64 trail_ = 0;
};
