-- Rolled-up sums stay whole numbers. SQLite turns an integer sum past 64 bits
-- into a floating value, and such a slot stays wrong after the lines that
-- took it there are voided (the float is rounded), even once it reads as an
-- integer again. The server now refuses any line or move that would take a
-- slot past 2^53 - 1; here every slot is rebuilt from the lines, and a slot
-- that would still leave the 64-bit integers makes its write fail.

-- The sums of each slot's lines. A slot whose lines (stored before lines
-- were capped) add up past what 64 bits hold keeps the largest integer,
-- which refuses every further line on it; its lines are then not summed (a
-- sum past 64 bits would stop the upgrade).
DELETE FROM account_turnover;
WITH counted AS (
  SELECT v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, v.certained_date_time IS NOT NULL AS certified,
         l.debit, l.credit
  FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND l.voucher_id = v.voucher_id
  WHERE v.deleted_date_time IS NULL),
slots AS (
  SELECT tenant_id, fiscal_year_id, account_id, voucher_type, certified,
         TOTAL(debit) < 9.0e18 AS debit_fits, TOTAL(credit) < 9.0e18 AS credit_fits
  FROM counted GROUP BY tenant_id, fiscal_year_id, account_id, voucher_type, certified)
INSERT INTO account_turnover (tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, debit, credit)
SELECT c.tenant_id, c.fiscal_year_id, c.account_id, c.voucher_type, c.certified, COUNT(*),
       CASE WHEN s.debit_fits THEN SUM(CASE WHEN s.debit_fits THEN c.debit ELSE 0 END) ELSE 9223372036854775807 END,
       CASE WHEN s.credit_fits THEN SUM(CASE WHEN s.credit_fits THEN c.credit ELSE 0 END) ELSE 9223372036854775807 END
FROM counted c JOIN slots s ON s.tenant_id = c.tenant_id AND s.fiscal_year_id = c.fiscal_year_id
  AND s.account_id = c.account_id AND s.voucher_type = c.voucher_type AND s.certified = c.certified
GROUP BY c.tenant_id, c.fiscal_year_id, c.account_id, c.voucher_type, c.certified, s.debit_fits, s.credit_fits;

-- The last guard: a write that would leave a floating sum fails (and its
-- request is rolled back) instead of storing it.
CREATE TRIGGER account_turnover_whole_insert AFTER INSERT ON account_turnover
  WHEN typeof(NEW.debit) <> 'integer' OR typeof(NEW.credit) <> 'integer' OR typeof(NEW.line_count) <> 'integer'
BEGIN
  SELECT RAISE(ABORT, 'a rolled-up sum left the 64-bit integers');
END;

CREATE TRIGGER account_turnover_whole_update AFTER UPDATE ON account_turnover
  WHEN typeof(NEW.debit) <> 'integer' OR typeof(NEW.credit) <> 'integer' OR typeof(NEW.line_count) <> 'integer'
BEGIN
  SELECT RAISE(ABORT, 'a rolled-up sum left the 64-bit integers');
END;
