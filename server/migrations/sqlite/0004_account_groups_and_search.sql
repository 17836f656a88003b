-- Account groups, and the normalised search column of the records a search
-- finds. NULL search_text means "not filled yet": the server fills it at start.
CREATE TABLE accounting_code_groups (
  code               INTEGER PRIMARY KEY,
  tenant_id          INTEGER NOT NULL REFERENCES tenants(tenant_id),
  account_group_name TEXT NOT NULL DEFAULT '',
  entity_type        INTEGER NOT NULL,
  description        TEXT NOT NULL DEFAULT '',
  search_text        TEXT
);
CREATE UNIQUE INDEX accounting_code_groups_tenant_key ON accounting_code_groups(tenant_id, code);
CREATE INDEX accounting_code_groups_tenant_type ON accounting_code_groups(tenant_id, entity_type, code);

ALTER TABLE accounting_fiscal_years ADD COLUMN search_text TEXT;
