-- Every table that belongs to a tenant has tenant_id NOT NULL and is unique on
-- (tenant_id, id), so that a reference to it can carry the tenant and a row can
-- never point at another tenant's row. New tenant tables reference each other
-- by (tenant_id, id).
DROP INDEX accounting_fiscal_years_tenant;
CREATE UNIQUE INDEX accounting_fiscal_years_tenant_key ON accounting_fiscal_years(tenant_id, fiscal_year_id);
CREATE UNIQUE INDEX work_shifts_tenant_key ON work_shifts(tenant_id, code);
CREATE UNIQUE INDEX departments_tenant_key ON departments(tenant_id, code);
CREATE UNIQUE INDEX personnel_tenant_key ON personnel(tenant_id, code);
CREATE UNIQUE INDEX permission_levels_tenant_key ON permission_levels(tenant_id, iden_code);

-- User names are compared through lower() on both back ends.
CREATE UNIQUE INDEX users_username_lower ON users(lower(username));

-- A session ends at the latest absoluteSessionSeconds after its sign-in.
ALTER TABLE sessions ADD COLUMN started_at BIGINT NOT NULL DEFAULT 0;
CREATE INDEX sessions_refresh_expires ON sessions(refresh_expires);

-- Refresh tokens already exchanged; presenting one again ends its session.
CREATE TABLE spent_refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id BIGINT NOT NULL REFERENCES sessions(session_id) ON DELETE CASCADE
);
CREATE INDEX spent_refresh_tokens_session ON spent_refresh_tokens(session_id);

-- The one-time token a sign-up hands out for registering its tenant.
CREATE TABLE registration_tokens (
  token_hash  TEXT PRIMARY KEY,
  person_code BIGINT NOT NULL REFERENCES persons(code),
  expires     BIGINT NOT NULL
);

-- Failed sign-ins, by user name ("user:") and by address ("addr:").
CREATE TABLE sign_in_failures (
  failure_key TEXT NOT NULL,
  at          BIGINT NOT NULL
);
CREATE INDEX sign_in_failures_key ON sign_in_failures(failure_key, at);
