-- Tables of the validation-code database. One CREATE TABLE per table, each ended by a semicolon on its own line end;
-- plain types that SQLite and PostgreSQL both take; identifiers unquoted (case-insensitive on both engines);
-- flags are small integers, -1 true and 0 false. Every table here has a data file <table>.csv beside this file.

-- Code tables of the coded items: code in value, description in label.
CREATE TABLE SexTab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE Race1Tab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE SpanOrgTab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE BehaviorTab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE DxConfTab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE TypeRepSrcTab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE MaritalTab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE regtypetab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

CREATE TABLE Statetab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  PRIMARY KEY (value)
);

-- Counties by state; COUNTYSTATE '*' marks a county row valid in every state.
CREATE TABLE COUNTYTAB (
  COUNTYSTATE VARCHAR(2) NOT NULL,
  CountyNum INTEGER NOT NULL,
  CountyName VARCHAR(64),
  PRIMARY KEY (COUNTYSTATE, CountyNum)
);

-- Pick-list tables: only the rows with preferred = -1 are listed in the code cache.
CREATE TABLE BxSites (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  HelpID INTEGER NOT NULL DEFAULT 0,
  preferred SMALLINT NOT NULL DEFAULT -1,
  PRIMARY KEY (value)
);

CREATE TABLE Histology2 (
  value VARCHAR(15) NOT NULL,
  strHistologyBehaviour VARCHAR(1) NOT NULL,
  label VARCHAR(255),
  HelpID INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (value, strHistologyBehaviour)
);

CREATE TABLE Histology3 (
  value VARCHAR(15) NOT NULL,
  strHistologyBehaviour VARCHAR(1) NOT NULL,
  label VARCHAR(255),
  HelpID INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (value, strHistologyBehaviour)
);

CREATE TABLE place_birthtab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  preferred SMALLINT NOT NULL DEFAULT -1,
  PRIMARY KEY (value)
);

CREATE TABLE place_deathtab (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(255),
  preferred SMALLINT NOT NULL DEFAULT -1,
  PRIMARY KEY (value)
);

-- Reporting facilities. The program's Code and Name are value and label under other names, not separate columns.
-- Code and name are each unique.
CREATE TABLE HOSPCODES (
  value VARCHAR(15) NOT NULL,
  label VARCHAR(40) NOT NULL,
  ContactName VARCHAR(40),
  Phone VARCHAR(13),
  FacilityType VARCHAR(20),
  PRIMARY KEY (value),
  UNIQUE (label)
);

-- Physicians. DOCID is not unique: a file import may load two rows with one identifier.
CREATE TABLE DOCTORQUERY (
  DOCID VARCHAR(8) NOT NULL,
  LASTNAME VARCHAR(20),
  FIRSTNAME VARCHAR(20),
  ADDRESSNAME VARCHAR(45),
  ADDRESS1 VARCHAR(35),
  ADDRESS2 VARCHAR(35),
  CITY VARCHAR(20),
  STATE VARCHAR(2),
  ZIPCODE VARCHAR(10),
  SPECIALTY VARCHAR(20),
  PRACTICE VARCHAR(20),
  PATHLOC VARCHAR(35),
  NAMEX VARCHAR(100)
);

CREATE INDEX DOCTORQUERY_DOCID ON DOCTORQUERY (DOCID);

-- Consolidation rankings: RankTypeID 1 golden reporters, 2 facility types.
CREATE TABLE SourceRanking (
  RankTypeID INTEGER NOT NULL,
  FieldName VARCHAR(64) NOT NULL,
  SourceCode VARCHAR(15) NOT NULL,
  Rank INTEGER NOT NULL
);
