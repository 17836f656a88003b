-- The technical specification the goods form keeps with a good: the tenant's
-- own text, like its name and description, so it lives in the holding.
ALTER TABLE tenant_materials ADD COLUMN technical_spec TEXT NOT NULL DEFAULT '';
