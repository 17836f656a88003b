-- Row-level security behind the tenant-bound statements: in a bookkeeping
-- request's transaction the server sets kez.tenant to the request's tenant,
-- and every table with a tenant_id column then shows and takes only that
-- tenant's rows, whatever a statement's own WHERE says. Outside a request's
-- tenant (sign-in, registering a company, start-up work) kez.tenant is empty
-- and every row is visible, as those works need. persons is left out: a
-- person belongs to one tenant and may act in others (a user of two companies).
--
-- FORCE makes the tables' owner obey the policies too. A superuser or a role
-- with BYPASSRLS is never held by them: for such a connection the server takes
-- the role kez_tenant_rows for each bookkeeping transaction, made here when the
-- migrating role may create roles.

CREATE FUNCTION kez_tenant_row(row_tenant BIGINT) RETURNS BOOLEAN LANGUAGE sql STABLE AS $$
  SELECT COALESCE(current_setting('kez.tenant', true), '') = ''
      OR row_tenant = NULLIF(current_setting('kez.tenant', true), '')::BIGINT
$$;

DO $$
DECLARE
  t TEXT;
BEGIN
  FOR t IN
    SELECT c.table_name FROM information_schema.columns c
    JOIN information_schema.tables tb ON tb.table_schema = c.table_schema AND tb.table_name = c.table_name
    WHERE c.table_schema = current_schema() AND c.column_name = 'tenant_id' AND tb.table_type = 'BASE TABLE'
      AND c.table_name <> 'persons'
  LOOP
    EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE %I FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY tenant_rows ON %I USING (kez_tenant_row(tenant_id)) '
                   'WITH CHECK (kez_tenant_row(tenant_id))', t);
  END LOOP;

  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kez_tenant_rows') THEN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = current_user AND (rolsuper OR rolcreaterole)) THEN
      BEGIN
        CREATE ROLE kez_tenant_rows NOLOGIN NOSUPERUSER NOBYPASSRLS;
      EXCEPTION WHEN duplicate_object OR unique_violation THEN
        NULL;  -- made meanwhile for another database of the cluster
      END;
    END IF;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kez_tenant_rows') THEN
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO kez_tenant_rows', current_schema());
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO kez_tenant_rows',
                   current_schema());
    EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO kez_tenant_rows', current_schema());
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES '
                   'TO kez_tenant_rows', current_schema());
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT USAGE, SELECT, UPDATE ON SEQUENCES '
                   'TO kez_tenant_rows', current_schema());
  END IF;
END
$$;
