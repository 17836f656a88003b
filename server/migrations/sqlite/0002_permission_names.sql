-- The permission names the client's menu tests; every tenant's first level grants them all.
INSERT INTO permission_names (perm_name) VALUES
  ('dashboard.show'),
  ('material.read'),
  ('service.read'),
  ('sales_invoice.read'),
  ('accounting_voucher.read'),
  ('accounting_code.read'),
  ('accounting_code_group.read'),
  ('accounting_fiscal_year.read'),
  ('accounting_balance.show'),
  ('accounting_profit_and_loss.show'),
  ('brows_accounts.show')
;
