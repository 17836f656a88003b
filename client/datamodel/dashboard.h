#pragma once

// The figures the dashboard opens on, as the server counts them over the
// chosen book: the balances of the accounts the company chose as its cash
// and bank, receivables and payables, the book's Jalali months, its result,
// the vouchers waiting for certification and the latest vouchers.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

// One of the accounts the company chose, with everything under it.
class DashboardAccount : public Mapable {
public:
    QString kind;  // "cash", "receivable" or "payable"
    int accountID = 0;
    QString fullCode;
    QString name;

    KEZ_JSON_READERS(DashboardAccount)
    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const DashboardAccount&, const DashboardAccount&) = default;
};

// A Jalali month of the book.
class DashboardMonth : public Mapable {
public:
    int year = 0;
    int month = 0;  // 1..12
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;  // its last day
    qint64 income = 0;
    qint64 expense = 0;
    std::optional<qint64> cash;  // the cash and bank balance at its end; none after today's month

    KEZ_JSON_READERS(DashboardMonth)
    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const DashboardMonth&, const DashboardMonth&) = default;
};

class DashboardVoucher : public Mapable {
public:
    int voucherID = 0;
    qint64 voucherNumber = 0;
    std::optional<QDateTime> voucherDateTime;
    QString description;
    qint64 total = 0;
    bool certified = false;

    KEZ_JSON_READERS(DashboardVoucher)
    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const DashboardVoucher&, const DashboardVoucher&) = default;
};

struct DashboardFigures {
    QList<std::shared_ptr<DashboardAccount>> accounts;
    // None while no account of the kind is chosen.
    std::optional<qint64> cash;
    std::optional<qint64> receivable;
    std::optional<qint64> payable;
    qint64 income = 0;
    qint64 expense = 0;
    qint64 net = 0;
    qint64 uncertified = 0;
    int currentMonth = -1;  // the index of today's month, -1 when outside the twelve
    QList<std::shared_ptr<DashboardMonth>> months;
    QList<std::shared_ptr<DashboardVoucher>> latest;

    // The chosen accounts of a kind.
    QList<std::shared_ptr<DashboardAccount>> accountsOf(const QString& kind) const;
};
DashboardFigures readDashboardFigures(const JsonValue& obj);

// What the figures are asked for: the book is the session's.
class DashboardParams : public Mapable {
public:
    int tenantID = 0;
    std::optional<QDateTime> today;

    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const DashboardParams&, const DashboardParams&) = default;
};

// The company's choice of the dashboard's accounts, by kind.
class DashboardAccountsChoice : public Mapable {
public:
    int tenantID = 0;
    QList<int> cash;
    QList<int> receivable;
    QList<int> payable;

    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const DashboardAccountsChoice&, const DashboardAccountsChoice&) = default;
};
