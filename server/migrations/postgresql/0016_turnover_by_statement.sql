-- Inserted lines reach the rolled-up sums once a statement instead of once a
-- line: a batch of thousands of lines on a few accounts used to rewrite the
-- same slots thousands of times, each a new row version. The lines a statement
-- inserts are summed by slot and added in the writers' one lock order,
-- (account, book, voucher type, certified). Changed and deleted lines keep the
-- row trigger, which handles one line's move between two slots.

DROP TRIGGER account_turnover_line ON accounting_voucher_lines;

CREATE TRIGGER account_turnover_line AFTER DELETE OR UPDATE OF voucher_id, account_id, debit, credit
  ON accounting_voucher_lines FOR EACH ROW EXECUTE FUNCTION account_turnover_line();

CREATE FUNCTION account_turnover_lines_inserted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO account_turnover AS t (tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count,
                                     debit, credit)
  SELECT v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, (v.certained_date_time IS NOT NULL)::int,
         COUNT(*), SUM(l.debit), SUM(l.credit)
  FROM inserted_lines l JOIN accounting_vouchers v ON v.voucher_id = l.voucher_id AND v.deleted_date_time IS NULL
  GROUP BY v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, (v.certained_date_time IS NOT NULL)::int
  ORDER BY l.account_id, v.fiscal_year_id, v.voucher_type, (v.certained_date_time IS NOT NULL)::int
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, voucher_type, certified) DO UPDATE SET
    line_count = t.line_count + EXCLUDED.line_count, debit = t.debit + EXCLUDED.debit,
    credit = t.credit + EXCLUDED.credit;
  RETURN NULL;
END $$;

CREATE TRIGGER account_turnover_lines_inserted AFTER INSERT ON accounting_voucher_lines
  REFERENCING NEW TABLE AS inserted_lines FOR EACH STATEMENT EXECUTE FUNCTION account_turnover_lines_inserted();
