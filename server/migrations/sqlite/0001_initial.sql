-- Users, sessions, the organisation and its permissions, fiscal years.
-- Dates are ISO-8601 local date-time text; instants (expiry) are Unix seconds.

CREATE TABLE tenants (
  tenant_id       INTEGER PRIMARY KEY,
  name            TEXT,
  description     TEXT,
  start_date_time TEXT,
  end_date_time   TEXT,
  is_legal        INTEGER NOT NULL,
  owner_person    INTEGER,
  created_at      TEXT NOT NULL
);

CREATE TABLE persons (
  code             INTEGER PRIMARY KEY,
  person_type_code INTEGER,
  first_name       TEXT,
  name             TEXT,
  sex              INTEGER,
  phone_number     TEXT,
  description      TEXT,
  -- the tenant this person belongs to; NULL for a person who signed up and
  -- registered no tenant yet
  tenant_id        INTEGER REFERENCES tenants(tenant_id),
  from_signup      INTEGER NOT NULL DEFAULT 0,
  created_at       TEXT NOT NULL
);

CREATE TABLE users (
  user_id       INTEGER PRIMARY KEY,
  username      TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  person_code   INTEGER NOT NULL UNIQUE REFERENCES persons(code),
  email         TEXT,
  avatar_url    TEXT,
  created_at    TEXT NOT NULL
);

-- Tokens are kept only as hashes. A row is one sign-in; refreshing replaces
-- both hashes, so a used refresh token no longer matches any row.
CREATE TABLE sessions (
  session_id      INTEGER PRIMARY KEY,
  user_id         INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  access_hash     TEXT NOT NULL UNIQUE,
  access_expires  INTEGER NOT NULL,
  refresh_hash    TEXT NOT NULL UNIQUE,
  refresh_expires INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);

CREATE TABLE work_shifts (
  code        INTEGER PRIMARY KEY,
  tenant_id   INTEGER NOT NULL REFERENCES tenants(tenant_id),
  shift_name  TEXT,
  start_time  TEXT,
  end_time    TEXT,
  description TEXT
);

CREATE TABLE departments (
  code        INTEGER PRIMARY KEY,
  tenant_id   INTEGER NOT NULL REFERENCES tenants(tenant_id),
  person_code INTEGER NOT NULL REFERENCES persons(code),
  title       TEXT,
  name        TEXT,
  description TEXT
);

CREATE TABLE org_chart_positions (
  position_id     INTEGER PRIMARY KEY,
  department_code INTEGER NOT NULL REFERENCES departments(code),
  work_shift_code INTEGER NOT NULL REFERENCES work_shifts(code),
  parent_position INTEGER REFERENCES org_chart_positions(position_id),
  position_name   TEXT,
  description     TEXT,
  is_shift_boss   INTEGER
);

CREATE TABLE personnel (
  code            INTEGER PRIMARY KEY,
  person_code     INTEGER NOT NULL REFERENCES persons(code),
  tenant_id       INTEGER NOT NULL REFERENCES tenants(tenant_id),
  personnel_index INTEGER NOT NULL,
  personnel_type  INTEGER NOT NULL,
  is_active       INTEGER NOT NULL DEFAULT 1,
  UNIQUE (person_code, tenant_id)
);

CREATE TABLE org_chart_points (
  iden_code       INTEGER PRIMARY KEY,
  position_id     INTEGER NOT NULL REFERENCES org_chart_positions(position_id),
  personnel_code  INTEGER NOT NULL REFERENCES personnel(code),
  start_date      TEXT,
  end_date        TEXT,
  description     TEXT,
  is_substitute   INTEGER
);
CREATE INDEX org_chart_points_personnel ON org_chart_points(personnel_code);

CREATE TABLE permission_names (
  iden_code         INTEGER PRIMARY KEY,
  perm_name         TEXT NOT NULL UNIQUE,
  permission_number TEXT,
  description       TEXT,
  permission_type   INTEGER
);

CREATE TABLE permission_levels (
  iden_code   INTEGER PRIMARY KEY,
  tenant_id   INTEGER NOT NULL REFERENCES tenants(tenant_id),
  name        TEXT NOT NULL,
  description TEXT
);

CREATE TABLE permission_level_names (
  level_id INTEGER NOT NULL REFERENCES permission_levels(iden_code),
  name_id  INTEGER NOT NULL REFERENCES permission_names(iden_code),
  PRIMARY KEY (level_id, name_id)
);

CREATE TABLE position_permission_levels (
  position_id INTEGER NOT NULL REFERENCES org_chart_positions(position_id),
  level_id    INTEGER NOT NULL REFERENCES permission_levels(iden_code),
  PRIMARY KEY (position_id, level_id)
);

CREATE TABLE accounting_fiscal_years (
  fiscal_year_id INTEGER PRIMARY KEY,
  tenant_id      INTEGER NOT NULL REFERENCES tenants(tenant_id),
  name           TEXT NOT NULL DEFAULT '',
  description    TEXT NOT NULL DEFAULT '',
  start_date     TEXT,
  end_date       TEXT
);
CREATE INDEX accounting_fiscal_years_tenant ON accounting_fiscal_years(tenant_id);

-- Small facts about this data folder (the demo tenant, for one).
CREATE TABLE server_state (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
