-- The rolled-up sums are locked in one order by every writer, that of
-- (account, book, voucher type, certified): a voided, certified or moved
-- voucher walks its accounts in ascending order, and of the two slots a
-- change takes from and adds to, the lower comes first. (The server locks the
-- voucher row before any of them.)

CREATE OR REPLACE FUNCTION account_turnover_line() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  o RECORD;
  n RECORD;
  old_found BOOLEAN := FALSE;
  new_found BOOLEAN := FALSE;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    SELECT tenant_id, fiscal_year_id, voucher_type, (certained_date_time IS NOT NULL)::int AS certified
      INTO o FROM accounting_vouchers WHERE voucher_id = OLD.voucher_id AND deleted_date_time IS NULL;
    old_found := FOUND;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    SELECT tenant_id, fiscal_year_id, voucher_type, (certained_date_time IS NOT NULL)::int AS certified
      INTO n FROM accounting_vouchers WHERE voucher_id = NEW.voucher_id AND deleted_date_time IS NULL;
    new_found := FOUND;
  END IF;
  -- A record that was never assigned cannot be read, even beside a false
  -- condition: the comparison is made only when both are.
  IF new_found AND old_found THEN
    IF (NEW.account_id, n.fiscal_year_id, n.voucher_type, n.certified)
       < (OLD.account_id, o.fiscal_year_id, o.voucher_type, o.certified) THEN
      PERFORM account_turnover_add(n.tenant_id, n.fiscal_year_id, NEW.account_id, n.voucher_type, n.certified,
                                   1, NEW.debit, NEW.credit);
      PERFORM account_turnover_add(o.tenant_id, o.fiscal_year_id, OLD.account_id, o.voucher_type, o.certified,
                                   -1, -OLD.debit, -OLD.credit);
      RETURN NULL;
    END IF;
  END IF;
  IF old_found THEN
    PERFORM account_turnover_add(o.tenant_id, o.fiscal_year_id, OLD.account_id, o.voucher_type, o.certified,
                                 -1, -OLD.debit, -OLD.credit);
  END IF;
  IF new_found THEN
    PERFORM account_turnover_add(n.tenant_id, n.fiscal_year_id, NEW.account_id, n.voucher_type, n.certified,
                                 1, NEW.debit, NEW.credit);
  END IF;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION account_turnover_voucher() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  r RECORD;
  old_certified INTEGER := (OLD.certained_date_time IS NOT NULL)::int;
  new_certified INTEGER := (NEW.certained_date_time IS NOT NULL)::int;
  new_first BOOLEAN := (NEW.fiscal_year_id, NEW.voucher_type, new_certified)
                       < (OLD.fiscal_year_id, OLD.voucher_type, old_certified);
BEGIN
  FOR r IN SELECT account_id, COUNT(*) AS n, SUM(debit) AS d, SUM(credit) AS c
           FROM accounting_voucher_lines WHERE voucher_id = NEW.voucher_id GROUP BY account_id
           ORDER BY account_id LOOP
    IF new_first AND NEW.deleted_date_time IS NULL THEN
      PERFORM account_turnover_add(NEW.tenant_id, NEW.fiscal_year_id, r.account_id, NEW.voucher_type,
                                   new_certified, r.n, r.d, r.c);
    END IF;
    IF OLD.deleted_date_time IS NULL THEN
      PERFORM account_turnover_add(OLD.tenant_id, OLD.fiscal_year_id, r.account_id, OLD.voucher_type,
                                   old_certified, -r.n, -r.d, -r.c);
    END IF;
    IF NOT new_first AND NEW.deleted_date_time IS NULL THEN
      PERFORM account_turnover_add(NEW.tenant_id, NEW.fiscal_year_id, r.account_id, NEW.voucher_type,
                                   new_certified, r.n, r.d, r.c);
    END IF;
  END LOOP;
  RETURN NULL;
END $$;
