-- Writing needs a name of its own beside reading: per area, create and
-- update (".write"), delete or void (".delete"), and for vouchers certify and
-- uncertify apart. A new tenant's first level grants every name; here every
-- existing level that reads an area gets that area's write names, so no
-- running company loses a right.
INSERT INTO permission_names (perm_name) VALUES
  ('accounting_voucher.write'),
  ('accounting_voucher.delete'),
  ('accounting_voucher.certify'),
  ('accounting_voucher.uncertify'),
  ('accounting_code.write'),
  ('accounting_code_group.write'),
  ('accounting_code_group.delete'),
  ('accounting_fiscal_year.write'),
  ('accounting_fiscal_year.delete'),
  ('material.write'),
  ('material.delete'),
  ('service.write'),
  ('service.delete'),
  ('accounting_balance.write'),
  ('sales_invoice.write')
;

WITH grants (read_name, write_name) AS (VALUES
  ('accounting_voucher.read', 'accounting_voucher.write'),
  ('accounting_voucher.read', 'accounting_voucher.delete'),
  ('accounting_voucher.read', 'accounting_voucher.certify'),
  ('accounting_voucher.read', 'accounting_voucher.uncertify'),
  ('accounting_code.read', 'accounting_code.write'),
  ('accounting_code_group.read', 'accounting_code_group.write'),
  ('accounting_code_group.read', 'accounting_code_group.delete'),
  ('accounting_fiscal_year.read', 'accounting_fiscal_year.write'),
  ('accounting_fiscal_year.read', 'accounting_fiscal_year.delete'),
  ('material.read', 'material.write'),
  ('material.read', 'material.delete'),
  ('service.read', 'service.write'),
  ('service.read', 'service.delete'),
  ('accounting_balance.show', 'accounting_balance.write'),
  ('sales_invoice.read', 'sales_invoice.write'))
INSERT INTO permission_level_names (level_id, name_id)
SELECT DISTINCT ln.level_id, w.iden_code
FROM grants g
JOIN permission_names r ON r.perm_name = g.read_name
JOIN permission_level_names ln ON ln.name_id = r.iden_code
JOIN permission_names w ON w.perm_name = g.write_name;
