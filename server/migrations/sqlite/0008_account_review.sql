-- What the account review reads. The sums of the tree, the browse and the
-- balance sheet aggregate the lines of the vouchers a filter picks: the
-- vouchers of a book are found through the unique index (tenant, book,
-- number) of 0006, and their lines by voucher through an index that holds
-- every column the sums read, so the cost follows the lines of the book and
-- never touches other books or tenants. No further index on the vouchers:
-- the next number of a book is read through that unique index, and one the
-- planner could take instead makes PostgreSQL report two concurrent inserts
-- of a number as a unique violation rather than as a conflict to retry.
CREATE INDEX accounting_voucher_lines_sums ON accounting_voucher_lines(tenant_id, voucher_id, account_id, debit, credit);

-- The balance sheet's layout as last saved: per column (1 first, 2 second),
-- one list of accounts per line, in order. One layout per tenant.
CREATE TABLE balance_layouts (
  layout_id      INTEGER PRIMARY KEY,
  tenant_id      INTEGER NOT NULL REFERENCES tenants(tenant_id),
  column_number  INTEGER NOT NULL CHECK (column_number IN (1, 2)),
  line_number    INTEGER NOT NULL CHECK (line_number >= 0),
  position       INTEGER NOT NULL CHECK (position >= 0),
  account_id     INTEGER NOT NULL,
  FOREIGN KEY (tenant_id, account_id) REFERENCES accounting_codes(tenant_id, account_id)
);
CREATE UNIQUE INDEX balance_layouts_tenant_key ON balance_layouts(tenant_id, layout_id);
CREATE UNIQUE INDEX balance_layouts_place ON balance_layouts(tenant_id, column_number, line_number, position);

-- The counted sums rolled up per book, account, voucher type and certified or
-- not, over the lines of vouchers that are not voided: a browse, tree or
-- balance sheet without dates or voucher numbers reads these rows (a few per
-- account) instead of the book's lines. Triggers keep them in the same
-- transaction as every change of a line or of what makes its voucher count;
-- a slot whose last line goes is removed.
CREATE TABLE account_turnover (
  turnover_id     INTEGER PRIMARY KEY,
  tenant_id       INTEGER NOT NULL REFERENCES tenants(tenant_id),
  fiscal_year_id  INTEGER NOT NULL,
  account_id      INTEGER NOT NULL,
  voucher_type    INTEGER NOT NULL,
  certified       INTEGER NOT NULL,
  line_count      INTEGER NOT NULL,
  debit           INTEGER NOT NULL,
  credit          INTEGER NOT NULL,
  FOREIGN KEY (tenant_id, fiscal_year_id) REFERENCES accounting_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY (tenant_id, account_id) REFERENCES accounting_codes(tenant_id, account_id)
);
CREATE UNIQUE INDEX account_turnover_tenant_key ON account_turnover(tenant_id, turnover_id);
CREATE UNIQUE INDEX account_turnover_slot
  ON account_turnover(tenant_id, fiscal_year_id, account_id, voucher_type, certified);

INSERT INTO account_turnover (tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, debit, credit)
SELECT v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, v.certained_date_time IS NOT NULL,
       COUNT(*), SUM(l.debit), SUM(l.credit)
FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND l.voucher_id = v.voucher_id
WHERE v.deleted_date_time IS NULL
GROUP BY v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, v.certained_date_time IS NOT NULL;

CREATE TRIGGER account_turnover_line_insert AFTER INSERT ON accounting_voucher_lines
BEGIN
  INSERT INTO account_turnover (tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, debit, credit)
  SELECT v.tenant_id, v.fiscal_year_id, NEW.account_id, v.voucher_type, v.certained_date_time IS NOT NULL, 1,
         NEW.debit, NEW.credit
  FROM accounting_vouchers v WHERE v.voucher_id = NEW.voucher_id AND v.deleted_date_time IS NULL
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, voucher_type, certified) DO UPDATE SET
    line_count = line_count + 1, debit = debit + excluded.debit, credit = credit + excluded.credit;
END;

CREATE TRIGGER account_turnover_line_delete AFTER DELETE ON accounting_voucher_lines
BEGIN
  UPDATE account_turnover SET line_count = line_count - 1, debit = debit - OLD.debit, credit = credit - OLD.credit
  WHERE (tenant_id, fiscal_year_id, account_id, voucher_type, certified) IN (
    SELECT v.tenant_id, v.fiscal_year_id, OLD.account_id, v.voucher_type, v.certained_date_time IS NOT NULL
    FROM accounting_vouchers v WHERE v.voucher_id = OLD.voucher_id AND v.deleted_date_time IS NULL);
  DELETE FROM account_turnover WHERE tenant_id = OLD.tenant_id AND account_id = OLD.account_id AND line_count = 0
    AND fiscal_year_id IN (SELECT fiscal_year_id FROM accounting_vouchers WHERE voucher_id = OLD.voucher_id);
END;

CREATE TRIGGER account_turnover_line_update AFTER UPDATE OF voucher_id, account_id, debit, credit
  ON accounting_voucher_lines
BEGIN
  UPDATE account_turnover SET line_count = line_count - 1, debit = debit - OLD.debit, credit = credit - OLD.credit
  WHERE (tenant_id, fiscal_year_id, account_id, voucher_type, certified) IN (
    SELECT v.tenant_id, v.fiscal_year_id, OLD.account_id, v.voucher_type, v.certained_date_time IS NOT NULL
    FROM accounting_vouchers v WHERE v.voucher_id = OLD.voucher_id AND v.deleted_date_time IS NULL);
  INSERT INTO account_turnover (tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, debit, credit)
  SELECT v.tenant_id, v.fiscal_year_id, NEW.account_id, v.voucher_type, v.certained_date_time IS NOT NULL, 1,
         NEW.debit, NEW.credit
  FROM accounting_vouchers v WHERE v.voucher_id = NEW.voucher_id AND v.deleted_date_time IS NULL
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, voucher_type, certified) DO UPDATE SET
    line_count = line_count + 1, debit = debit + excluded.debit, credit = credit + excluded.credit;
  DELETE FROM account_turnover WHERE tenant_id = OLD.tenant_id AND account_id = OLD.account_id AND line_count = 0
    AND fiscal_year_id IN (SELECT fiscal_year_id FROM accounting_vouchers WHERE voucher_id = OLD.voucher_id);
END;

-- Voiding, certifying or uncertifying a voucher, or changing its type or book,
-- moves all its lines from one slot to another.
CREATE TRIGGER account_turnover_voucher AFTER UPDATE OF deleted_date_time, certained_date_time, voucher_type,
  fiscal_year_id ON accounting_vouchers
  WHEN OLD.deleted_date_time IS NOT NEW.deleted_date_time
    OR (OLD.certained_date_time IS NULL) <> (NEW.certained_date_time IS NULL)
    OR OLD.voucher_type <> NEW.voucher_type OR OLD.fiscal_year_id <> NEW.fiscal_year_id
BEGIN
  UPDATE account_turnover SET line_count = line_count - s.n, debit = debit - s.d, credit = credit - s.c
  FROM (SELECT account_id, COUNT(*) AS n, SUM(debit) AS d, SUM(credit) AS c FROM accounting_voucher_lines
        WHERE voucher_id = OLD.voucher_id GROUP BY account_id) AS s
  WHERE OLD.deleted_date_time IS NULL AND account_turnover.tenant_id = OLD.tenant_id
    AND account_turnover.fiscal_year_id = OLD.fiscal_year_id AND account_turnover.account_id = s.account_id
    AND account_turnover.voucher_type = OLD.voucher_type
    AND account_turnover.certified = (OLD.certained_date_time IS NOT NULL);
  INSERT INTO account_turnover (tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, debit, credit)
  SELECT NEW.tenant_id, NEW.fiscal_year_id, account_id, NEW.voucher_type, NEW.certained_date_time IS NOT NULL,
         COUNT(*), SUM(debit), SUM(credit)
  FROM accounting_voucher_lines WHERE voucher_id = NEW.voucher_id AND NEW.deleted_date_time IS NULL
  GROUP BY account_id
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, voucher_type, certified) DO UPDATE SET
    line_count = line_count + excluded.line_count, debit = debit + excluded.debit, credit = credit + excluded.credit;
  DELETE FROM account_turnover WHERE tenant_id = OLD.tenant_id AND fiscal_year_id = OLD.fiscal_year_id
    AND line_count = 0
    AND account_id IN (SELECT account_id FROM accounting_voucher_lines WHERE voucher_id = OLD.voucher_id);
END;
