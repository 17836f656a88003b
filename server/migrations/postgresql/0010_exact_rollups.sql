-- Rolled-up sums stay whole numbers that 64 bits hold. PostgreSQL keeps them
-- as NUMERIC(38), which never turns into a floating value, but the server
-- reads them as 64-bit integers. The server now refuses any line or move that
-- would take a slot past 2^53 - 1; this constraint is the last guard, so that
-- a write past 64 bits fails (and its request is rolled back) instead of
-- being stored. NOT VALID: rows stored before are not checked.
ALTER TABLE account_turnover ADD CONSTRAINT account_turnover_whole
  CHECK (debit BETWEEN -9223372036854775808 AND 9223372036854775807
         AND credit BETWEEN -9223372036854775808 AND 9223372036854775807) NOT VALID;
