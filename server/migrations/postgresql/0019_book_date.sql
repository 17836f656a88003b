-- The date a voucher takes its place by in its book ('' when it has none), as
-- a column of its own instead of the expression of the book's order index
-- (0014). PostgreSQL's row security lets a request's condition into an index
-- only when every part of it is known not to leak rows, and an expression
-- such as COALESCE is not: a date range over the expression read the whole
-- book. Over a plain column the same range reads only the vouchers of its
-- days, and the books still page in the index's order.
ALTER TABLE accounting_vouchers ADD COLUMN book_date TEXT GENERATED ALWAYS AS (COALESCE(voucher_date_time, '')) STORED;
CREATE INDEX accounting_vouchers_book_dates
  ON accounting_vouchers (tenant_id, fiscal_year_id, book_date, voucher_number, voucher_id);
DROP INDEX accounting_vouchers_book_order;
