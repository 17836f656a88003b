-- The audit trail: one row for every change to a company's books, written by
-- the transaction that makes the change, so a change rolled back leaves no
-- row. `changes` holds the changed fields only, as a JSON array of
-- [field, before, after]. A user's own events (sign-ins, failed sign-ins,
-- password changes) belong to no company: they are kept in user_trail. Rows are never
-- changed or removed: the triggers refuse it.
CREATE TABLE audit_trail (
  record_id    INTEGER PRIMARY KEY,
  tenant_id    INTEGER NOT NULL REFERENCES tenants(tenant_id),
  recorded_at  TEXT NOT NULL,
  user_id      INTEGER,
  username     TEXT NOT NULL,
  position_id  INTEGER,
  address      TEXT NOT NULL,
  kind         TEXT NOT NULL,
  entity       TEXT NOT NULL,
  entity_id    INTEGER,
  voucher_id   INTEGER,
  changes      TEXT NOT NULL
);
CREATE UNIQUE INDEX audit_trail_of_tenant ON audit_trail (tenant_id, record_id);
CREATE INDEX audit_trail_of_entity ON audit_trail (tenant_id, entity, entity_id, record_id);
CREATE INDEX audit_trail_of_voucher ON audit_trail (tenant_id, voucher_id, record_id) WHERE voucher_id IS NOT NULL;
CREATE INDEX audit_trail_of_user ON audit_trail (tenant_id, user_id, record_id);

-- A user's own events: sign-ins, failed sign-ins (user_id NULL for a name no
-- user has) and password changes. Never a password or a token.
CREATE TABLE user_trail (
  record_id    INTEGER PRIMARY KEY,
  recorded_at  TEXT NOT NULL,
  user_id      INTEGER,
  username     TEXT NOT NULL,
  address      TEXT NOT NULL,
  kind         TEXT NOT NULL
);
CREATE INDEX user_trail_of_user ON user_trail (user_id, record_id);

CREATE TRIGGER audit_trail_kept_on_update BEFORE UPDATE ON audit_trail
BEGIN
  SELECT RAISE(ABORT, 'audit trail rows are never changed');
END;
CREATE TRIGGER audit_trail_kept_on_delete BEFORE DELETE ON audit_trail
BEGIN
  SELECT RAISE(ABORT, 'audit trail rows are never removed');
END;

CREATE TRIGGER user_trail_kept_on_update BEFORE UPDATE ON user_trail
BEGIN
  SELECT RAISE(ABORT, 'audit trail rows are never changed');
END;
CREATE TRIGGER user_trail_kept_on_delete BEFORE DELETE ON user_trail
BEGIN
  SELECT RAISE(ABORT, 'audit trail rows are never removed');
END;

-- Reading the trail is a right of its own, given to every level that may
-- take a certification back: those who oversee the books.
INSERT INTO permission_names (perm_name) VALUES ('audit_trail.read');
INSERT INTO permission_level_names (level_id, name_id)
SELECT DISTINCT ln.level_id, w.iden_code
FROM permission_names r
JOIN permission_level_names ln ON ln.name_id = r.iden_code
JOIN permission_names w ON w.perm_name = 'audit_trail.read'
WHERE r.perm_name = 'accounting_voucher.uncertify';
