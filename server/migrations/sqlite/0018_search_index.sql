-- Substring search without reading every row: each searched table gets a
-- trigram index of its search text (FTS5's trigram tokenizer, case kept: the
-- text is normalised before it is stored and searched). The index holds no
-- copy of the text (external content) and triggers keep it in step with every
-- write of the column. A query of three or more characters finds its rows
-- through it; a shorter one still compares the tenant's rows, from an index of
-- their search texts alone rather than from the rows themselves.

CREATE VIRTUAL TABLE accounting_code_groups_search USING fts5(search_text, content='accounting_code_groups', tokenize='trigram case_sensitive 1');
CREATE TRIGGER accounting_code_groups_search_insert AFTER INSERT ON accounting_code_groups BEGIN
  INSERT INTO accounting_code_groups_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER accounting_code_groups_search_delete AFTER DELETE ON accounting_code_groups BEGIN
  INSERT INTO accounting_code_groups_search(accounting_code_groups_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER accounting_code_groups_search_update AFTER UPDATE OF search_text ON accounting_code_groups BEGIN
  INSERT INTO accounting_code_groups_search(accounting_code_groups_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO accounting_code_groups_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO accounting_code_groups_search(accounting_code_groups_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE accounting_fiscal_years_search USING fts5(search_text, content='accounting_fiscal_years', tokenize='trigram case_sensitive 1');
CREATE TRIGGER accounting_fiscal_years_search_insert AFTER INSERT ON accounting_fiscal_years BEGIN
  INSERT INTO accounting_fiscal_years_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER accounting_fiscal_years_search_delete AFTER DELETE ON accounting_fiscal_years BEGIN
  INSERT INTO accounting_fiscal_years_search(accounting_fiscal_years_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER accounting_fiscal_years_search_update AFTER UPDATE OF search_text ON accounting_fiscal_years BEGIN
  INSERT INTO accounting_fiscal_years_search(accounting_fiscal_years_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO accounting_fiscal_years_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO accounting_fiscal_years_search(accounting_fiscal_years_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE accounting_codes_search USING fts5(search_text, content='accounting_codes', tokenize='trigram case_sensitive 1');
CREATE TRIGGER accounting_codes_search_insert AFTER INSERT ON accounting_codes BEGIN
  INSERT INTO accounting_codes_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER accounting_codes_search_delete AFTER DELETE ON accounting_codes BEGIN
  INSERT INTO accounting_codes_search(accounting_codes_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER accounting_codes_search_update AFTER UPDATE OF search_text ON accounting_codes BEGIN
  INSERT INTO accounting_codes_search(accounting_codes_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO accounting_codes_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO accounting_codes_search(accounting_codes_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE accounting_vouchers_search USING fts5(search_text, content='accounting_vouchers', tokenize='trigram case_sensitive 1');
CREATE TRIGGER accounting_vouchers_search_insert AFTER INSERT ON accounting_vouchers BEGIN
  INSERT INTO accounting_vouchers_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER accounting_vouchers_search_delete AFTER DELETE ON accounting_vouchers BEGIN
  INSERT INTO accounting_vouchers_search(accounting_vouchers_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER accounting_vouchers_search_update AFTER UPDATE OF search_text ON accounting_vouchers BEGIN
  INSERT INTO accounting_vouchers_search(accounting_vouchers_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO accounting_vouchers_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO accounting_vouchers_search(accounting_vouchers_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE material_groups_search USING fts5(search_text, content='material_groups', tokenize='trigram case_sensitive 1');
CREATE TRIGGER material_groups_search_insert AFTER INSERT ON material_groups BEGIN
  INSERT INTO material_groups_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER material_groups_search_delete AFTER DELETE ON material_groups BEGIN
  INSERT INTO material_groups_search(material_groups_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER material_groups_search_update AFTER UPDATE OF search_text ON material_groups BEGIN
  INSERT INTO material_groups_search(material_groups_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO material_groups_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO material_groups_search(material_groups_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE measure_unit_defines_search USING fts5(search_text, content='measure_unit_defines', tokenize='trigram case_sensitive 1');
CREATE TRIGGER measure_unit_defines_search_insert AFTER INSERT ON measure_unit_defines BEGIN
  INSERT INTO measure_unit_defines_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER measure_unit_defines_search_delete AFTER DELETE ON measure_unit_defines BEGIN
  INSERT INTO measure_unit_defines_search(measure_unit_defines_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER measure_unit_defines_search_update AFTER UPDATE OF search_text ON measure_unit_defines BEGIN
  INSERT INTO measure_unit_defines_search(measure_unit_defines_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO measure_unit_defines_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO measure_unit_defines_search(measure_unit_defines_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE tenant_materials_search USING fts5(search_text, content='tenant_materials', tokenize='trigram case_sensitive 1');
CREATE TRIGGER tenant_materials_search_insert AFTER INSERT ON tenant_materials BEGIN
  INSERT INTO tenant_materials_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER tenant_materials_search_delete AFTER DELETE ON tenant_materials BEGIN
  INSERT INTO tenant_materials_search(tenant_materials_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER tenant_materials_search_update AFTER UPDATE OF search_text ON tenant_materials BEGIN
  INSERT INTO tenant_materials_search(tenant_materials_search, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO tenant_materials_search(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
INSERT INTO tenant_materials_search(tenant_materials_search) VALUES ('rebuild');

CREATE INDEX accounting_code_groups_search_text ON accounting_code_groups(tenant_id, search_text);
CREATE INDEX accounting_fiscal_years_search_text ON accounting_fiscal_years(tenant_id, search_text);
CREATE INDEX accounting_codes_search_text ON accounting_codes(tenant_id, search_text);
CREATE INDEX accounting_vouchers_search_text ON accounting_vouchers(tenant_id, search_text);
CREATE INDEX material_groups_search_text ON material_groups(tenant_id, search_text);
CREATE INDEX measure_unit_defines_search_text ON measure_unit_defines(tenant_id, search_text);
CREATE INDEX tenant_materials_search_text ON tenant_materials(tenant_id, search_text);
