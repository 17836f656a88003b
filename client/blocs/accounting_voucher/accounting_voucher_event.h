/*
 * Plain event values that the voucher form sends to AccountingVoucherBloc, one struct per handler.
 * Each carries only what its repository call needs: the year for a new voucher, the voucher for
 * insert and update, the id, year, point and tenant for void and certification, and the line page
 * for a refresh.
 */
#pragma once

#include <memory>

#include "datamodel/accounting_voucher.h"

struct NewAccountingVoucher {
    int fiscalYearID = 0;
    friend bool operator==(const NewAccountingVoucher&, const NewAccountingVoucher&) = default;
};
struct InsertAccountingVoucher {
    // Held as a shared read-only pointer, so the event copies cheaply; store copies the voucher
    // out before sending it.
    std::shared_ptr<const AccountingVoucher> voucher;
    friend bool operator==(const InsertAccountingVoucher&, const InsertAccountingVoucher&) = default;
};
struct UpdateAccountingVoucher {
    std::shared_ptr<const AccountingVoucher> voucher;
    friend bool operator==(const UpdateAccountingVoucher&, const UpdateAccountingVoucher&) = default;
};
struct DeleteAccountingVoucher {
    int voucherID = 0;
    int fiscalYearID = 0;
    int pointID = 0;
    int tenantID = 0;
    friend bool operator==(const DeleteAccountingVoucher&, const DeleteAccountingVoucher&) = default;
};
struct ChangeCertainedAccountingVoucher {
    int voucherID = 0;
    int fiscalYearID = 0;
    int pointID = 0;
    int tenantID = 0;
    friend bool operator==(const ChangeCertainedAccountingVoucher&,
                           const ChangeCertainedAccountingVoucher&) = default;
};
// Voucher id 0 asks for the latest voucher of the book.
struct RefreshAccountingVoucher {
    int voucherID = 0;
    int pageNumber = 1;  // of the lines, from 1
    // Only a default: the form always passes the lines holder's page size.
    int pageSize = 20;
    int fiscalYearID = 0;
    friend bool operator==(const RefreshAccountingVoucher&, const RefreshAccountingVoucher&) = default;
};
