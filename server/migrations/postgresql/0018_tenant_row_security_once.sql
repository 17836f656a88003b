-- The row-security policies ask for the request's tenant once per statement
-- instead of once per row: kez_tenant_row(tenant_id) read the setting for
-- every row a statement looked at, which made a statement over a company's
-- hundred thousand rows take two to four times as long as the same statement
-- unheld. As scalar subqueries the setting is read once (an InitPlan) and the
-- policy is the same: no tenant set, every row; a tenant set, that tenant's
-- rows only.

CREATE FUNCTION kez_request_tenant() RETURNS BIGINT LANGUAGE sql STABLE AS $$
  SELECT NULLIF(current_setting('kez.tenant', true), '')::BIGINT
$$;

DO $$
DECLARE
  t TEXT;
BEGIN
  FOR t IN
    SELECT tablename FROM pg_policies WHERE schemaname = current_schema() AND policyname = 'tenant_rows'
  LOOP
    EXECUTE format('ALTER POLICY tenant_rows ON %I '
                   'USING ((SELECT kez_request_tenant()) IS NULL OR tenant_id = (SELECT kez_request_tenant())) '
                   'WITH CHECK ((SELECT kez_request_tenant()) IS NULL OR tenant_id = (SELECT kez_request_tenant()))',
                   t);
  END LOOP;
END
$$;

DROP FUNCTION kez_tenant_row(BIGINT);
