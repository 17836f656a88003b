#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/audit_trail.h"

// The trail on show: the records read so far, page by page, newest first,
// and where the next page starts.
struct AuditTrailState {
    bool isLoading = false;  // the first page
    bool isLoadingMore = false;
    std::shared_ptr<const AuditTrailParams> params;
    QString title;  // what the trail is of: a voucher, or the whole books
    QList<std::shared_ptr<AuditRecord>> records;
    QHash<qint64, QString> accounts;  // the names of the accounts the changes name
    std::optional<QString> nextCursor;
    QString failure;

    bool hasMore() const { return nextCursor.has_value(); }
    friend bool operator==(const AuditTrailState&, const AuditTrailState&) = default;
};
