#pragma once

#include <QString>

#include "datamodel/audit_trail.h"

// Read the trail for these filters from its newest record.
struct OpenAuditTrail {
    AuditTrailParams params;
    QString title;
};
// The next page of the trail on show, if any.
struct LoadMoreAuditTrail {};
