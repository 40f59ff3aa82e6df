-- Report database (a local scratch file rebuilt at every start): its tables are made when the
-- main window loads. Same conventions as main.sql. Column order matters: writers and report
-- bindings rely on it. Every column is NOT NULL except those left nullable below; dates are text.

-- Frequency report: one row per code of each coded item.
CREATE TABLE FrequencyReport (
  GroupSeq REAL NOT NULL,
  GroupHeader VARCHAR(100) NOT NULL,
  Code VARCHAR(8) NOT NULL,
  Label VARCHAR(100) NOT NULL,
  Frequency1 INTEGER NOT NULL,
  Frequency2 INTEGER NOT NULL,
  Frequency3 INTEGER NOT NULL,
  Frequency4 INTEGER NOT NULL,
  Frequency5 INTEGER NOT NULL,
  Frequency6 INTEGER NOT NULL,
  Total INTEGER NOT NULL,
  Percent1 VARCHAR(20),
  Percent2 VARCHAR(20),
  Percent3 VARCHAR(20),
  Percent4 VARCHAR(20),
  Percent5 VARCHAR(20),
  Percent6 VARCHAR(20),
  TotalPercent VARCHAR(20),
  GroupFooter VARCHAR(120)
);

-- Import report and import-log report: copies of import log rows.
CREATE TABLE ImportLog (
  FileName VARCHAR(100) NOT NULL,
  AuthID VARCHAR(5) NOT NULL,
  AbsImported INTEGER NOT NULL,
  DisposedAtImport INTEGER NOT NULL,
  NewCaseCount INTEGER NOT NULL,
  NewTumors INTEGER NOT NULL,
  NewFacilities INTEGER NOT NULL,
  PendingTumorLinkage INTEGER NOT NULL,
  PendingConsolidation INTEGER NOT NULL,
  PendingTumorSequence INTEGER NOT NULL,
  PendingTumorSequence_newtumor INTEGER NOT NULL,
  PendingPatientLinkage INTEGER NOT NULL,
  PendingDuplicate INTEGER NOT NULL,
  PendingEdit INTEGER NOT NULL,
  PendingCS INTEGER NOT NULL,
  DateImported VARCHAR(30) NOT NULL
);

-- Import case-management report: import counts summed per import date.
CREATE TABLE ImportLogByDate (
  AbsImported INTEGER NOT NULL,
  DisposedAtImport INTEGER NOT NULL,
  TotalPending INTEGER NOT NULL,
  NewCaseCount INTEGER NOT NULL,
  NewTumors INTEGER NOT NULL,
  NewFacilities INTEGER NOT NULL,
  PendingTumorLinkage INTEGER NOT NULL,
  PendingConsolidation INTEGER NOT NULL,
  PendingTumorSequence INTEGER NOT NULL,
  PendingTumorSequence_newtumor INTEGER NOT NULL,
  PendingPatientLinkage INTEGER NOT NULL,
  PendingDuplicate INTEGER NOT NULL,
  PendingEdit INTEGER NOT NULL,
  PendingCS INTEGER NOT NULL,
  DateImported VARCHAR(30) NOT NULL
);

-- Abstract status report: one row per creation date; DateCreated is the shown form mm/dd/yyyy.
CREATE TABLE casestatus (
  TotalDisposed INTEGER NOT NULL,
  TotalPending INTEGER NOT NULL,
  TotalVoided INTEGER NOT NULL,
  NewPatients INTEGER NOT NULL,
  NewTumors INTEGER NOT NULL,
  NewFacilities INTEGER NOT NULL,
  PendingTumorLinkage INTEGER NOT NULL,
  PendingConsolidation INTEGER NOT NULL,
  PendingTumorSequence INTEGER NOT NULL,
  PendingTumorSequence_newtumor INTEGER NOT NULL,
  PendingPatientLinkage INTEGER NOT NULL,
  PendingDuplicate INTEGER NOT NULL,
  PendingEdit INTEGER NOT NULL,
  PendingCS INTEGER NOT NULL,
  DateCreated VARCHAR(30) NOT NULL
);

-- Call-for-data summary of the submission extracts; counts and percentages kept as text.
CREATE TABLE CountOfCases (
  Year REAL NOT NULL,
  CaseCount INTEGER NOT NULL,
  MalignantCount INTEGER NOT NULL,
  InsituBladderCount INTEGER NOT NULL,
  VoskIncidenceCount INTEGER NOT NULL,
  UnknownAge VARCHAR(255) NOT NULL,
  UnknownSex VARCHAR(255) NOT NULL,
  UnknownRace VARCHAR(255) NOT NULL,
  UnknownCounty VARCHAR(255) NOT NULL,
  DCO VARCHAR(255) NOT NULL,
  UnknownAgePercent VARCHAR(255) NOT NULL,
  UnknownSexPercent VARCHAR(255) NOT NULL,
  UnknownRacePercent VARCHAR(255) NOT NULL,
  UnknownCountyPercent VARCHAR(255) NOT NULL,
  DCOPercent VARCHAR(255) NOT NULL
);

-- Copies of lookup tables of the validation-code database, refreshed when the tables are made
-- and at each frequency run: the report's statements read them inside this one file.
CREATE TABLE lnkHospCodes (
  value VARCHAR(15),
  label VARCHAR(255)
);

CREATE TABLE lnkSexTab (
  value VARCHAR(15),
  label VARCHAR(255)
);

CREATE TABLE lnkRace1Tab (
  value VARCHAR(15),
  label VARCHAR(255)
);

CREATE TABLE lnkSpanOrgTab (
  value VARCHAR(15),
  label VARCHAR(255)
);

CREATE TABLE lnkCountyTab (
  countystate VARCHAR(2),
  countynum VARCHAR(8),
  countyname VARCHAR(64)
);

CREATE TABLE lnkBehaviorTab (
  value VARCHAR(15),
  label VARCHAR(255)
);

CREATE TABLE lnkTypeRepSrcTab (
  value VARCHAR(15),
  label VARCHAR(255)
);

CREATE TABLE lnkDxConfTab (
  value VARCHAR(15),
  label VARCHAR(255)
);
