-- Goods and services, their groups and packaging patterns, and sales invoices.
--
-- A material's code names it across the system: `materials` is the shared
-- catalogue (one row per code, written by the tenant that first stored it and
-- changed only by that tenant), so that another tenant can take the same code
-- over. What a tenant keeps of a material (its name, description, group and
-- packaging) is its own row in `tenant_materials`; no tenant's edit reaches
-- another tenant's row.
--
-- Groups, units and patterns are numbered within their tenant (every tenant
-- starts from the same standard numbers), so a tenant's copy of the standard
-- set keeps its references as they are.

CREATE TABLE standard_measure_units (
  code                INTEGER PRIMARY KEY,
  unit_name           TEXT NOT NULL,
  description         TEXT NOT NULL DEFAULT '',
  parent_unit_code    INTEGER,
  parent_convert_rate DOUBLE PRECISION,
  eng_brief_name      TEXT NOT NULL DEFAULT '',
  eng_name            TEXT NOT NULL DEFAULT '',
  is_scientific_unit  INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE standard_measure_unit_defines (
  iden_code        INTEGER PRIMARY KEY,
  unit_define_name TEXT NOT NULL,
  description      TEXT NOT NULL DEFAULT ''
);
CREATE TABLE standard_measure_unit_define_dets (
  iden_code             INTEGER PRIMARY KEY,
  define_iden_code      INTEGER NOT NULL REFERENCES standard_measure_unit_defines(iden_code),
  measure_unit_code     INTEGER NOT NULL REFERENCES standard_measure_units(code),
  step_no               INTEGER,
  related_define_det_id INTEGER,
  convert_rate          DOUBLE PRECISION,
  description           TEXT NOT NULL DEFAULT ''
);
CREATE TABLE standard_material_groups (
  code          INTEGER PRIMARY KEY,
  parent_code   INTEGER REFERENCES standard_material_groups(code),
  group_name    TEXT NOT NULL,
  description   TEXT NOT NULL DEFAULT '',
  material_type INTEGER NOT NULL CHECK (material_type IN (1, 2))
);

CREATE TABLE measure_units (
  tenant_id           BIGINT NOT NULL REFERENCES tenants(tenant_id),
  code                INTEGER NOT NULL,
  unit_name           TEXT NOT NULL,
  description         TEXT NOT NULL DEFAULT '',
  parent_unit_code    INTEGER,
  parent_convert_rate DOUBLE PRECISION,
  eng_brief_name      TEXT NOT NULL DEFAULT '',
  eng_name            TEXT NOT NULL DEFAULT '',
  is_scientific_unit  INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (tenant_id, code),
  FOREIGN KEY (tenant_id, parent_unit_code) REFERENCES measure_units(tenant_id, code)
);
CREATE TABLE measure_unit_defines (
  tenant_id        BIGINT NOT NULL REFERENCES tenants(tenant_id),
  iden_code        INTEGER NOT NULL,
  unit_define_name TEXT NOT NULL,
  description      TEXT NOT NULL DEFAULT '',
  search_text      TEXT,
  PRIMARY KEY (tenant_id, iden_code)
);
CREATE TABLE measure_unit_define_dets (
  tenant_id             BIGINT NOT NULL REFERENCES tenants(tenant_id),
  iden_code             INTEGER NOT NULL,
  define_iden_code      INTEGER NOT NULL,
  measure_unit_code     INTEGER NOT NULL,
  step_no               INTEGER,
  related_define_det_id INTEGER,
  convert_rate          DOUBLE PRECISION,
  description           TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (tenant_id, iden_code),
  FOREIGN KEY (tenant_id, define_iden_code) REFERENCES measure_unit_defines(tenant_id, iden_code),
  FOREIGN KEY (tenant_id, measure_unit_code) REFERENCES measure_units(tenant_id, code)
);
CREATE INDEX measure_unit_define_dets_define ON measure_unit_define_dets(tenant_id, define_iden_code, step_no, iden_code);

CREATE TABLE material_groups (
  tenant_id                BIGINT NOT NULL REFERENCES tenants(tenant_id),
  code                     INTEGER NOT NULL,
  parent_code              INTEGER,
  group_name               TEXT NOT NULL,
  description              TEXT NOT NULL DEFAULT '',
  image_iden               INTEGER,
  measure_unit_define_code INTEGER,
  image_group_id           INTEGER,
  material_type            INTEGER NOT NULL CHECK (material_type IN (1, 2)),
  search_text              TEXT,
  PRIMARY KEY (tenant_id, code),
  FOREIGN KEY (tenant_id, parent_code) REFERENCES material_groups(tenant_id, code)
);
CREATE INDEX material_groups_level ON material_groups(tenant_id, material_type, parent_code, code);

CREATE TABLE materials (
  code           TEXT COLLATE "C" PRIMARY KEY,
  name           TEXT NOT NULL,
  description    TEXT NOT NULL DEFAULT '',
  product_name   TEXT NOT NULL DEFAULT '',
  producer_name  TEXT NOT NULL DEFAULT '',
  pro_name       TEXT NOT NULL DEFAULT '',
  scm_code       TEXT NOT NULL DEFAULT '',
  ir_code        TEXT NOT NULL DEFAULT '',
  gt_item_number TEXT NOT NULL DEFAULT '',
  supplier_name  TEXT NOT NULL DEFAULT '',
  introduced_by  BIGINT NOT NULL REFERENCES tenants(tenant_id),
  created_at     TEXT NOT NULL
);

CREATE TABLE tenant_materials (
  tenant_id                  BIGINT NOT NULL REFERENCES tenants(tenant_id),
  material_code              TEXT COLLATE "C" NOT NULL REFERENCES materials(code),
  name                       TEXT NOT NULL,
  description                TEXT NOT NULL DEFAULT '',
  measure_unit_define_code   INTEGER,
  company_unit_define_det_id INTEGER,
  product_name               TEXT NOT NULL DEFAULT '',
  producer_name              TEXT NOT NULL DEFAULT '',
  pro_name                   TEXT NOT NULL DEFAULT '',
  scm_code                   TEXT NOT NULL DEFAULT '',
  ir_code                    TEXT NOT NULL DEFAULT '',
  gt_item_number             TEXT NOT NULL DEFAULT '',
  supplier_name              TEXT NOT NULL DEFAULT '',
  image_iden                 INTEGER NOT NULL DEFAULT -1,
  image_group_id             INTEGER NOT NULL DEFAULT -1,
  material_group_code        INTEGER NOT NULL,
  added_date_time            TEXT NOT NULL,
  added_point_id             BIGINT NOT NULL,
  search_text                TEXT,
  PRIMARY KEY (tenant_id, material_code),
  FOREIGN KEY (tenant_id, material_group_code) REFERENCES material_groups(tenant_id, code),
  FOREIGN KEY (tenant_id, measure_unit_define_code) REFERENCES measure_unit_defines(tenant_id, iden_code),
  FOREIGN KEY (tenant_id, company_unit_define_det_id) REFERENCES measure_unit_define_dets(tenant_id, iden_code)
);
CREATE INDEX tenant_materials_group ON tenant_materials(tenant_id, material_group_code);

-- Sales invoices, numbered per tenant from 1. Dates are UTC instants,
-- "YYYY-MM-DDTHH:MM:SS.mmmZ"; prices and amounts are whole rials.
CREATE TABLE invoices (
  tenant_id      BIGINT NOT NULL REFERENCES tenants(tenant_id),
  invoice_number INTEGER NOT NULL,
  invoice_date   TEXT NOT NULL,
  due_date       TEXT,
  memo           TEXT NOT NULL DEFAULT '',
  total_amount   BIGINT NOT NULL,
  created_by     BIGINT NOT NULL REFERENCES users(user_id),
  created_at     TEXT NOT NULL,
  PRIMARY KEY (tenant_id, invoice_number)
);
CREATE TABLE invoice_lines (
  line_id        BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  tenant_id      BIGINT NOT NULL REFERENCES tenants(tenant_id),
  invoice_number INTEGER NOT NULL,
  line_no        INTEGER NOT NULL,
  description    TEXT NOT NULL DEFAULT '',
  quantity       BIGINT NOT NULL CHECK (quantity >= 0),
  unit_price     BIGINT NOT NULL CHECK (unit_price >= 0),
  amount         BIGINT NOT NULL,
  account_id     BIGINT,
  FOREIGN KEY (tenant_id, invoice_number) REFERENCES invoices(tenant_id, invoice_number),
  FOREIGN KEY (tenant_id, account_id) REFERENCES accounting_codes(tenant_id, account_id)
);
CREATE UNIQUE INDEX invoice_lines_tenant_key ON invoice_lines(tenant_id, line_id);
CREATE UNIQUE INDEX invoice_lines_line ON invoice_lines(tenant_id, invoice_number, line_no);

-- The standard set every tenant starts with: measure units, packaging
-- patterns (a pattern's details are its steps: the first is the unit sold,
-- each further one says how many of it make the step before), and the goods
-- (material_type 1) and services (material_type 2) group trees, three levels
-- deep. New tenants get a copy when they are created; existing ones below.
INSERT INTO standard_measure_units (code, unit_name, description, parent_unit_code, parent_convert_rate, eng_brief_name, eng_name, is_scientific_unit) VALUES
  (1, 'عدد', '', NULL, NULL, 'pcs', 'Piece', 0),
  (2, 'جعبه', '', NULL, NULL, 'box', 'Box', 0),
  (3, 'کارتن', '', NULL, NULL, 'ctn', 'Carton', 0),
  (4, 'کیلوگرم', '', NULL, NULL, 'kg', 'Kilogram', 1),
  (5, 'گرم', '', 4, 0.001, 'g', 'Gram', 1),
  (6, 'متر', '', NULL, NULL, 'm', 'Metre', 1),
  (7, 'لیتر', '', NULL, NULL, 'L', 'Litre', 1);

INSERT INTO standard_measure_unit_defines (iden_code, unit_define_name, description) VALUES
  (1, 'عدد', 'فروش به تعداد'),
  (2, 'جعبه ۱۲ عددی', 'هر جعبه ۱۲ عدد'),
  (3, 'کارتن', 'هر کارتن ۲۴ عدد'),
  (4, 'کیلوگرم', 'فروش وزنی؛ هر کیلوگرم ۱۰۰۰ گرم'),
  (5, 'متر', 'فروش طولی'),
  (6, 'لیتر', 'فروش حجمی');

INSERT INTO standard_measure_unit_define_dets (iden_code, define_iden_code, measure_unit_code, step_no, related_define_det_id, convert_rate, description) VALUES
  (1, 1, 1, 1, NULL, 1, ''),
  (2, 2, 2, 1, NULL, 1, ''),
  (3, 2, 1, 2, 2, 12, ''),
  (4, 3, 3, 1, NULL, 1, ''),
  (5, 3, 1, 2, 4, 24, ''),
  (6, 4, 4, 1, NULL, 1, ''),
  (7, 4, 5, 2, 6, 1000, ''),
  (8, 5, 6, 1, NULL, 1, ''),
  (9, 6, 7, 1, NULL, 1, '');

INSERT INTO standard_material_groups (code, parent_code, group_name, description, material_type) VALUES
  (1, NULL, 'لوازم خانگی', '', 1),
  (2, 1, 'لوازم آشپزخانه', '', 1),
  (3, 2, 'ظروف پخت و پز', 'قابلمه، ماهیتابه و کتری', 1),
  (4, 2, 'لوازم برقی آشپزخانه', 'همزن، چای‌ساز و مخلوط‌کن', 1),
  (5, 1, 'صوتی و تصویری', '', 1),
  (6, 5, 'تلویزیون و نمایشگر', '', 1),
  (7, 5, 'سیستم صوتی', 'بلندگو و هدفون', 1),
  (8, NULL, 'مواد غذایی', '', 1),
  (9, 8, 'لبنیات', '', 1),
  (10, 9, 'شیر و ماست', '', 1),
  (11, 9, 'پنیر و کره', '', 1),
  (12, 8, 'خشکبار', '', 1),
  (13, 12, 'آجیل', 'پسته، بادام و فندق', 1),
  (14, 12, 'میوه خشک', 'کشمش، برگه و خرما', 1),
  (15, NULL, 'لوازم التحریر', '', 1),
  (16, 15, 'نوشت‌افزار', '', 1),
  (17, 16, 'خودکار و مداد', '', 1),
  (18, 16, 'دفتر و کاغذ', '', 1),
  (19, 15, 'لوازم اداری', '', 1),
  (20, 19, 'منگنه و پانچ', '', 1),
  (21, NULL, 'خدمات فنی', '', 2),
  (22, 21, 'تعمیرات', '', 2),
  (23, 22, 'تعمیر لوازم خانگی', '', 2),
  (24, 22, 'تعمیر رایانه', '', 2),
  (25, 21, 'نصب و راه‌اندازی', '', 2),
  (26, 25, 'نصب تجهیزات', '', 2),
  (27, NULL, 'حمل و نقل', '', 2),
  (28, 27, 'حمل درون‌شهری', '', 2),
  (29, 28, 'ارسال با پیک', '', 2),
  (30, 27, 'حمل برون‌شهری', '', 2),
  (31, 30, 'باربری', '', 2),
  (32, NULL, 'مشاوره', '', 2),
  (33, 32, 'مشاوره مالی', '', 2),
  (34, 33, 'حسابرسی', '', 2),
  (35, 33, 'مشاوره مالیاتی', '', 2);

-- Every tenant that exists now gets its copy (search_text is filled at start).
INSERT INTO measure_units (tenant_id, code, unit_name, description, parent_unit_code, parent_convert_rate, eng_brief_name, eng_name, is_scientific_unit)
  SELECT t.tenant_id, s.code, s.unit_name, s.description, s.parent_unit_code, s.parent_convert_rate, s.eng_brief_name, s.eng_name, s.is_scientific_unit
  FROM tenants t CROSS JOIN standard_measure_units s ORDER BY t.tenant_id, s.code;
INSERT INTO measure_unit_defines (tenant_id, iden_code, unit_define_name, description)
  SELECT t.tenant_id, s.iden_code, s.unit_define_name, s.description
  FROM tenants t CROSS JOIN standard_measure_unit_defines s ORDER BY t.tenant_id, s.iden_code;
INSERT INTO measure_unit_define_dets (tenant_id, iden_code, define_iden_code, measure_unit_code, step_no, related_define_det_id, convert_rate, description)
  SELECT t.tenant_id, s.iden_code, s.define_iden_code, s.measure_unit_code, s.step_no, s.related_define_det_id, s.convert_rate, s.description
  FROM tenants t CROSS JOIN standard_measure_unit_define_dets s ORDER BY t.tenant_id, s.iden_code;
INSERT INTO material_groups (tenant_id, code, parent_code, group_name, description, material_type)
  SELECT t.tenant_id, s.code, s.parent_code, s.group_name, s.description, s.material_type
  FROM tenants t CROSS JOIN standard_material_groups s ORDER BY t.tenant_id, s.code;
