#pragma once

// A sales invoice as the client sends it: dated when the form opened, due
// thirty days later, with its lines.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "datamodel/json_write.h"

struct InvoiceLine {
    QString description;
    int quantity = 1;
    double unitPrice = 0.0;
    std::optional<int> accountId;  // the form never sets it

    void writeJson(JsonWriter& out) const;
    friend bool operator==(const InvoiceLine&, const InvoiceLine&) = default;
};

struct Invoice {
    QDateTime date;
    QString memo;
    QList<InvoiceLine> lines;

    // The invoice date plus thirty days, the same instant of the day in UTC.
    QDateTime dueDate() const;
    // "date" and "dueDate" as UTC instants, "memo" as typed, "lines".
    void writeJson(JsonWriter& out) const;
    friend bool operator==(const Invoice&, const Invoice&) = default;
};
