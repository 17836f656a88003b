-- The chart of accounts. Every account carries the group of its level-1
-- ancestor (copied down, so a level or a group is one indexed lookup) and its
-- materialised path of ids, "/<level-1 id>/.../<own id>/": the subtree of an
-- account is the prefix range of its path. An account with children keeps its
-- parent, so a path written once stays right.
CREATE TABLE accounting_codes (
  account_id          INTEGER PRIMARY KEY,
  tenant_id           INTEGER NOT NULL REFERENCES tenants(tenant_id),
  account_code        TEXT NOT NULL,
  account_name        TEXT NOT NULL DEFAULT '',
  account_type_code   INTEGER NOT NULL CHECK (account_type_code BETWEEN 1 AND 4),
  parent_account_id   INTEGER,
  formal_type         INTEGER NOT NULL DEFAULT 0,
  related_obj_code    INTEGER NOT NULL DEFAULT 0,
  description         TEXT NOT NULL DEFAULT '',
  account_group_code  INTEGER NOT NULL,
  account_state_code  INTEGER NOT NULL DEFAULT 0,
  path                TEXT NOT NULL DEFAULT '',
  search_text         TEXT,
  FOREIGN KEY (tenant_id, parent_account_id) REFERENCES accounting_codes(tenant_id, account_id),
  FOREIGN KEY (tenant_id, account_group_code) REFERENCES accounting_code_groups(tenant_id, code)
);
CREATE UNIQUE INDEX accounting_codes_tenant_key ON accounting_codes(tenant_id, account_id);
-- A code is unique under its parent; level-1 codes are unique in the tenant.
CREATE UNIQUE INDEX accounting_codes_code_under_parent
  ON accounting_codes(tenant_id, COALESCE(parent_account_id, 0), account_code);
CREATE INDEX accounting_codes_tenant_parent ON accounting_codes(tenant_id, parent_account_id, account_code);
CREATE INDEX accounting_codes_tenant_group ON accounting_codes(tenant_id, account_group_code, account_type_code, account_code);
CREATE INDEX accounting_codes_tenant_path ON accounting_codes(tenant_id, path);
