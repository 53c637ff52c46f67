-- Tarvello desktop database: table layout owned by the desktop application.
-- The native suite only reads and writes rows; it never creates or alters
-- tables, so every column it names must be declared here with a compatible
-- type. Columns beyond those are host-only and stay nullable or defaulted,
-- so the native INSERTs keep working without knowing about them.
--
-- Conventions: ids and names TEXT, dates INTEGER epoch milliseconds (*_ms),
-- counts and flags INTEGER, weights / money / percentages REAL (rupiah, kg,
-- percentages 0-100; feed nutrients on dry matter, dry matter as fed).

-- Feed catalogue. No unique key on id: revised analyses of a feed are kept
-- side by side under the same id, and readers take the one sorting last.
-- category is free text on purpose; the native reader maps unknown codes to
-- the mineral/supplement group instead of failing.
CREATE TABLE IF NOT EXISTS feeds (
    id                 TEXT NOT NULL,
    name               TEXT NOT NULL,
    category           TEXT NOT NULL,   -- SAWIT_BIOMASS | CONCENTRATE | GREEN_FORAGE | MINERAL_SUPPLEMENT
    dry_matter_pct     REAL,            -- % of as-fed mass
    crude_protein_pct  REAL,            -- % of DM (as all nutrients below)
    tdn_pct            REAL,
    crude_fiber_pct    REAL,
    ether_extract_pct  REAL,
    calcium_pct        REAL,
    phosphorus_pct     REAL,
    price_per_kg       REAL,            -- rupiah per kg as fed
    ndf_pct            REAL,
    adf_pct            REAL,
    nem_mcal_kg        REAL,            -- Mcal per kg DM
    neg_mcal_kg        REAL,            -- Mcal per kg DM
    ash_pct            REAL,
    citation           TEXT,
    supplier           TEXT,
    notes              TEXT,
    created_at_ms      INTEGER,
    updated_at_ms      INTEGER
);
CREATE INDEX IF NOT EXISTS idx_feeds_id   ON feeds (id);
CREATE INDEX IF NOT EXISTS idx_feeds_name ON feeds (name);

-- One row per feeding of a pen or paddock; saved with INSERT OR REPLACE,
-- so id must be the key for a re-save to replace rather than duplicate.
CREATE TABLE IF NOT EXISTS feed_delivery_logs (
    id                    TEXT NOT NULL PRIMARY KEY,
    date_ms               INTEGER,
    pen_or_paddock        TEXT NOT NULL,
    formula_name          TEXT NOT NULL,
    cattle_count          INTEGER,
    feed_given_as_fed_kg  REAL,
    refusal_as_fed_kg     REAL,
    consumed_as_fed_kg    REAL,
    dmi_per_head_kg       REAL,
    operator_name         TEXT,
    notes                 TEXT,
    created_at_ms         INTEGER
);
CREATE INDEX IF NOT EXISTS idx_feed_delivery_logs_date ON feed_delivery_logs (date_ms);

-- Forced slaughters with weighed yields. The total valuation is derived on
-- screen and deliberately not stored.
CREATE TABLE IF NOT EXISTS emergency_slaughters (
    id                         TEXT NOT NULL PRIMARY KEY,
    cattle_id                  TEXT NOT NULL,
    cattle_tag                 TEXT NOT NULL,
    date_ms                    INTEGER,
    live_weight_kg             REAL,
    hanging_carcass_weight_kg  REAL,
    red_offal_weight_kg        REAL,
    green_offal_weight_kg      REAL,
    meat_cuts_weight_kg        REAL,
    bones_weight_kg            REAL,
    head_feet_hide_weight_kg   REAL,
    dressing_percentage        REAL,
    meat_to_bone_ratio         REAL,
    reason                     TEXT NOT NULL,
    halal_butcher              TEXT,
    veterinarian_name          TEXT,
    notes                      TEXT,
    certificate_no             TEXT,
    created_at_ms              INTEGER
);
CREATE INDEX IF NOT EXISTS idx_emergency_slaughters_date ON emergency_slaughters (date_ms);

-- Monthly non-feed operating costs. The live settings row has the fixed id
-- 'singleton_ops_cost'; other rows (budget drafts) may exist and are ignored
-- by the native side. Saved with INSERT OR REPLACE, hence the key.
CREATE TABLE IF NOT EXISTS operational_costs (
    id                                TEXT NOT NULL PRIMARY KEY,
    labor_cost_monthly                REAL,
    fuel_solar_monthly                REAL,
    electricity_monthly               REAL,
    water_sanitation_monthly          REAL,
    vet_medication_monthly            REAL,
    maintenance_depreciation_monthly  REAL,
    overhead_misc_monthly             REAL,
    cattle_population                 INTEGER,
    updated_at_ms                     INTEGER,
    currency                          TEXT DEFAULT 'IDR',
    notes                             TEXT
);

-- Herd register, one row per animal. Live animals are counted per pen; the
-- statuses 'SLAUGHTERED', 'SOLD', 'Dipanen / Potong RPH' and
-- 'Terjual (Komersial)' take an animal out of the herd. ear_tag is not
-- declared unique, for the host's older rows; a generated batch never hands
-- out a tag or RFID the register already holds (a taken tag gets "-2",
-- "-3", ...), so it never makes a batch fail. status and pen stay nullable
-- so that half-imported rows do not block the import.
CREATE TABLE IF NOT EXISTS cattle (
    id                   TEXT NOT NULL PRIMARY KEY,
    ear_tag              TEXT,
    rfid_code            TEXT,
    breed                TEXT,
    housing_type         TEXT,            -- INTENSIVE_FEEDLOT | SISKA_GRAZING | SEMI_INTENSIVE
    pen_or_paddock_name  TEXT,
    entry_date_ms        INTEGER,
    entry_weight_kg      REAL,
    current_weight_kg    REAL,
    target_weight_kg     REAL,
    status               TEXT,
    sex                  TEXT,            -- 'M' | 'F'
    class_id             TEXT,            -- management class, e.g. CLASS_BULL_FAT
    birth_date_ms        INTEGER,
    origin               TEXT,
    notes                TEXT,
    created_at_ms        INTEGER,
    updated_at_ms        INTEGER
);
CREATE INDEX IF NOT EXISTS idx_cattle_pen     ON cattle (pen_or_paddock_name);
CREATE INDEX IF NOT EXISTS idx_cattle_ear_tag ON cattle (ear_tag);
CREATE INDEX IF NOT EXISTS idx_cattle_status  ON cattle (status);

-- Commercial sales. cattle_id may hold an ear tag when the sale was booked
-- by tag, so it carries no foreign key.
CREATE TABLE IF NOT EXISTS cattle_sales (
    id                 TEXT NOT NULL PRIMARY KEY,
    cattle_id          TEXT,
    ear_tag            TEXT,
    from_pen           TEXT,
    date_ms            INTEGER,
    sale_weight_kg     REAL,
    price_per_kg       REAL,              -- rupiah per kg live weight
    total_revenue_idr  REAL,
    buyer_name         TEXT,
    invoice_no         TEXT,
    notes              TEXT,
    payment_status     TEXT DEFAULT 'PAID',
    created_at_ms      INTEGER
);
CREATE INDEX IF NOT EXISTS idx_cattle_sales_date ON cattle_sales (date_ms);

-- Staff list. is_active = 1 means active; anything else is treated as not.
CREATE TABLE IF NOT EXISTS employees (
    id             TEXT NOT NULL PRIMARY KEY,
    employee_code  TEXT NOT NULL UNIQUE,
    name           TEXT NOT NULL,
    division       TEXT NOT NULL,
    role_title     TEXT NOT NULL,
    phone          TEXT,
    is_active      INTEGER DEFAULT 1,
    hire_date_ms   INTEGER,
    email          TEXT,
    created_at_ms  INTEGER,
    updated_at_ms  INTEGER
);

-- Daily attendance. Name and division are copied from the employee so old
-- slips print without a join; an employee edit rewrites the copies.
CREATE TABLE IF NOT EXISTS attendance_records (
    id             TEXT NOT NULL PRIMARY KEY,
    employee_id    TEXT NOT NULL REFERENCES employees (id),
    employee_name  TEXT,
    division       TEXT,
    date_ms        INTEGER,
    check_in_ms    INTEGER,
    check_out_ms   INTEGER,
    status         TEXT DEFAULT 'HADIR',  -- HADIR | TERLAMBAT | IZIN | SAKIT | CUTI
    notes          TEXT
);
CREATE INDEX IF NOT EXISTS idx_attendance_employee ON attendance_records (employee_id);
CREATE INDEX IF NOT EXISTS idx_attendance_date     ON attendance_records (date_ms);
