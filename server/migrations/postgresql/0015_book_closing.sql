-- A book's lock: vouchers dated on or before lock_date (a day, YYYY-MM-DD)
-- are neither written, voided, certified nor uncertified. NULL: no lock.
ALTER TABLE accounting_fiscal_years ADD COLUMN lock_date TEXT;

-- A closed book: the vouchers its closing made (the closing of the income
-- and expense accounts and the final closing in it, the opening in the next
-- book; NULL when there was nothing to move), the result account (NULL with
-- no income or expense to close), the book it opened, and the lock it had
-- before. Reopening voids the vouchers and removes the row.
CREATE TABLE book_closings (
  tenant_id           BIGINT NOT NULL REFERENCES tenants(tenant_id),
  fiscal_year_id      BIGINT NOT NULL,
  next_fiscal_year_id BIGINT NOT NULL,
  result_account_id   BIGINT,
  closing_voucher_id  BIGINT,
  final_voucher_id    BIGINT,
  opening_voucher_id  BIGINT,
  lock_before         TEXT,
  closed_date_time    TEXT NOT NULL,
  PRIMARY KEY (tenant_id, fiscal_year_id),
  FOREIGN KEY (tenant_id, fiscal_year_id) REFERENCES accounting_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY (tenant_id, next_fiscal_year_id) REFERENCES accounting_fiscal_years(tenant_id, fiscal_year_id)
);

-- Closing and reopening a book, and locking its dates, are rights of their
-- own; every level that may change books gets them, so no running company
-- loses what it could do.
INSERT INTO permission_names (perm_name) VALUES
  ('accounting_fiscal_year.close'),
  ('accounting_fiscal_year.reopen'),
  ('accounting_fiscal_year.lock')
;

INSERT INTO permission_level_names (level_id, name_id)
SELECT DISTINCT ln.level_id, w.iden_code
FROM permission_names r
JOIN permission_level_names ln ON ln.name_id = r.iden_code
JOIN permission_names w ON w.perm_name IN
  ('accounting_fiscal_year.close', 'accounting_fiscal_year.reopen', 'accounting_fiscal_year.lock')
WHERE r.perm_name = 'accounting_fiscal_year.write';
