-- Accounting vouchers and their lines. Amounts are whole rials in 64-bit
-- integers. A voucher row keeps its line count and its debit and credit
-- totals, written in the same transaction as every line change, so a page of
-- a voucher never sums its lines. Lines are numbered 1..line_count without
-- gaps; a page is a range of line numbers on (voucher_id, line_number).
-- A voided voucher keeps its rows (deleted_date_time set) and counts in no sum.
CREATE TABLE accounting_vouchers (
  voucher_id           INTEGER PRIMARY KEY,
  tenant_id            INTEGER NOT NULL REFERENCES tenants(tenant_id),
  fiscal_year_id       INTEGER NOT NULL,
  voucher_number       INTEGER NOT NULL,
  voucher_creator_type INTEGER NOT NULL DEFAULT 0,
  description          TEXT NOT NULL DEFAULT '',
  long_description     TEXT NOT NULL DEFAULT '',
  voucher_type         INTEGER NOT NULL DEFAULT 3,
  reality              INTEGER NOT NULL DEFAULT 0,
  voucher_owner        INTEGER NOT NULL DEFAULT 0,
  voucher_date_time    TEXT,
  created_date_time    TEXT NOT NULL,
  created_point_id     INTEGER,
  certained_date_time  TEXT,
  certained_point_id   INTEGER,
  deleted_date_time    TEXT,
  deleted_point_id     INTEGER,
  -- 1 while certified (certained_date_time set), for the search filter
  voucher_state        INTEGER NOT NULL DEFAULT 0,
  line_count           INTEGER NOT NULL DEFAULT 0,
  sum_debit            INTEGER NOT NULL DEFAULT 0,
  sum_credit           INTEGER NOT NULL DEFAULT 0,
  search_text          TEXT,
  FOREIGN KEY (tenant_id, fiscal_year_id) REFERENCES accounting_fiscal_years(tenant_id, fiscal_year_id)
);
CREATE UNIQUE INDEX accounting_vouchers_tenant_key ON accounting_vouchers(tenant_id, voucher_id);
-- Numbers are unique in a book; the latest voucher of a book is its highest number.
CREATE UNIQUE INDEX accounting_vouchers_number ON accounting_vouchers(tenant_id, fiscal_year_id, voucher_number);

CREATE TABLE accounting_voucher_lines (
  voucher_line_id     INTEGER PRIMARY KEY,
  tenant_id           INTEGER NOT NULL REFERENCES tenants(tenant_id),
  voucher_id          INTEGER NOT NULL,
  line_number         INTEGER NOT NULL,
  account_id          INTEGER NOT NULL,
  line_description    TEXT NOT NULL DEFAULT '',
  debit               INTEGER NOT NULL DEFAULT 0,
  credit              INTEGER NOT NULL DEFAULT 0,
  line_date_time      TEXT,
  refer_to_line_group INTEGER NOT NULL DEFAULT 0,
  line_point_id       INTEGER NOT NULL DEFAULT 0,
  CHECK (debit >= 0 AND credit >= 0 AND ((debit > 0 AND credit = 0) OR (credit > 0 AND debit = 0))),
  FOREIGN KEY (tenant_id, voucher_id) REFERENCES accounting_vouchers(tenant_id, voucher_id),
  FOREIGN KEY (tenant_id, account_id) REFERENCES accounting_codes(tenant_id, account_id)
);
CREATE UNIQUE INDEX accounting_voucher_lines_tenant_key ON accounting_voucher_lines(tenant_id, voucher_line_id);
-- Pages and renumbering: a range of line numbers of one voucher. Shifts move
-- the numbers through negative values first, so the index holds at every row.
CREATE UNIQUE INDEX accounting_voucher_lines_number ON accounting_voucher_lines(voucher_id, line_number);
-- Sums per account (browse, balance, the account tree).
CREATE INDEX accounting_voucher_lines_account ON accounting_voucher_lines(tenant_id, account_id, voucher_id);
