-- The accounts whose balances the dashboard shows as cash and bank,
-- receivables and payables, chosen once per company: each account counts
-- with every account under it.
CREATE TABLE dashboard_accounts (
  choice_id   INTEGER PRIMARY KEY,
  tenant_id   INTEGER NOT NULL REFERENCES tenants(tenant_id),
  kind        TEXT NOT NULL CHECK (kind IN ('cash', 'receivable', 'payable')),
  position    INTEGER NOT NULL CHECK (position >= 0),
  account_id  INTEGER NOT NULL,
  FOREIGN KEY (tenant_id, account_id) REFERENCES accounting_codes(tenant_id, account_id)
);
CREATE UNIQUE INDEX dashboard_accounts_tenant_key ON dashboard_accounts(tenant_id, choice_id);
CREATE UNIQUE INDEX dashboard_accounts_place ON dashboard_accounts(tenant_id, kind, position);
