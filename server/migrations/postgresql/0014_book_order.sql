-- The books and the ledger card read a book's vouchers in the order date,
-- number, id from where the last page ended: an index in that order lets a
-- page be read from its key without sorting the whole book first.
CREATE INDEX accounting_vouchers_book_order
  ON accounting_vouchers (tenant_id, fiscal_year_id, (COALESCE(voucher_date_time, '')), voucher_number, voucher_id);
