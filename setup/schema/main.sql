-- Main registry database. One form for both engines: unquoted names (case-insensitive),
-- flags as SMALLINT -1/0, and the tokens @IDENTITY@ and @TIMESTAMP@ that the setup step
-- replaces with each engine's type. Statements end with ';'.

-- Users, their rights and their log-on and exclusive-use marks.
CREATE TABLE USERS (
    USERID VARCHAR(3) NOT NULL PRIMARY KEY,
    NAME VARCHAR(50),
    PASSWORD VARCHAR(255),
    ADMIN SMALLINT DEFAULT 0,
    EDITOR SMALLINT DEFAULT 0,
    VIEWER SMALLINT DEFAULT 0,
    LINKER SMALLINT DEFAULT 0,
    TABLEEDITOR SMALLINT DEFAULT 0,
    LogonStatus SMALLINT DEFAULT 0,
    DBExclusiveUse SMALLINT DEFAULT 0
);
CREATE INDEX USERS_LogonStatus ON USERS (LogonStatus);
CREATE INDEX USERS_DBExclusiveUse ON USERS (DBExclusiveUse);

-- The administrator's password: one row, a salted hash.
CREATE TABLE ADMINPASS (
    ADMINPASS VARCHAR(255)
);

-- Named counters for log and detail keys.
CREATE TABLE BaseIDs (
    BaseIDName VARCHAR(50) NOT NULL PRIMARY KEY,
    BaseID BIGINT NOT NULL DEFAULT 0
);

-- The program version that last ran against the database, and the database layout's version.
CREATE TABLE Version (
    AppVersion VARCHAR(20),
    DBVersion VARCHAR(20)
);

-- Table-group locks: one row per three-letter group.
CREATE TABLE LOCKMANAGER (
    TABLENAME VARCHAR(3) NOT NULL PRIMARY KEY,
    USERID VARCHAR(3),
    DESCRIPTION VARCHAR(100),
    LOCKSTATUS VARCHAR(1),
    LOCKTIME @TIMESTAMP@
);

-- Field-level audit: one row per changed field of a patient (P), tumour summary (M) or
-- abstract (A). Rows are only added.
CREATE TABLE ICULOG (
    ZURLogID BIGINT NOT NULL PRIMARY KEY,
    CaseID VARCHAR(20),
    SEQTUM VARCHAR(10),
    UserID VARCHAR(3),
    DateModified DATE,
    DBTABLE VARCHAR(1),
    fieldname VARCHAR(50),
    OldValue TEXT,
    NewValue TEXT
);
CREATE INDEX ICULOG_CaseID ON ICULOG (CaseID, DBTABLE);

-- Structural changes of cases: one row per action. TumSeq is text: it holds "01" from the
-- restructuring routines and 1 from the shared logger. Rows are only added.
CREATE TABLE REKEYLOG (
    RekeyID BIGINT NOT NULL PRIMARY KEY,
    CaseID BIGINT,
    ActionCode SMALLINT,
    ActionDescription TEXT,
    TumSeq VARCHAR(10),
    medrefid BIGINT DEFAULT 0,
    AbstractID BIGINT DEFAULT 0,
    UserID VARCHAR(3),
    ActionDate DATE
);
CREATE INDEX REKEYLOG_CaseID ON REKEYLOG (CaseID);
CREATE INDEX REKEYLOG_AbstractID ON REKEYLOG (AbstractID);

-- Critical fields of projects: one row per project and NAACCR item number.
CREATE TABLE CRITICALFIELDS (
    PROJECTID INTEGER NOT NULL,
    FIELDID INTEGER NOT NULL
);
CREATE INDEX CRITICALFIELDS_PROJECTID ON CRITICALFIELDS (PROJECTID);

-- Edit configurations: one row per named configuration; the per-edit options of a
-- configuration in EditConfigExceptions. CSCalculation is the collaborative-stage setting that
-- the default abstract configuration gives.
CREATE TABLE preferences (
    configid INTEGER NOT NULL PRIMARY KEY,
    ConfigName VARCHAR(50) NOT NULL UNIQUE,
    ApplyTo VARCHAR(1),
    BxAbstractDefault SMALLINT DEFAULT 0,
    BxConsolidatedDefault SMALLINT DEFAULT 0,
    QzDefault SMALLINT DEFAULT 0,
    DmDefault SMALLINT DEFAULT 0,
    DisplayName VARCHAR(50),
    SkipEmpty SMALLINT DEFAULT 0,
    SkipFail SMALLINT DEFAULT 0,
    SuppressWarn SMALLINT DEFAULT 0,
    RunOnOpen SMALLINT DEFAULT 0,
    RunSingle SMALLINT DEFAULT 0,
    RunMulti SMALLINT DEFAULT 0,
    RunOnMove SMALLINT DEFAULT 0,
    RunOnSave SMALLINT DEFAULT 0,
    EditSetName VARCHAR(50),
    LowerBDt VARCHAR(8),
    UpperDXDt VARCHAR(8),
    UpperFUDt VARCHAR(8),
    CSCalculation SMALLINT DEFAULT 0
);
CREATE INDEX preferences_BxAbstractDefault ON preferences (BxAbstractDefault);
CREATE INDEX preferences_BxConsolidatedDefault ON preferences (BxConsolidatedDefault);

CREATE TABLE EditConfigExceptions (
    configid INTEGER NOT NULL,
    EditName VARCHAR(50) NOT NULL,
    noskip SMALLINT DEFAULT 0,
    suppress SMALLINT DEFAULT 0,
    SkipEmpty SMALLINT DEFAULT 0,
    SkipFail SMALLINT DEFAULT 0,
    SuppressWarn SMALLINT DEFAULT 0,
    PRIMARY KEY (configid, EditName)
);

-- Patient matching: one row per compared field. Weight is the field's share of the score;
-- MissingValues lists, comma-separated, values that count as missing; ExactMatch 1 makes the
-- field a blocking key (candidates share its value exactly); StringComparatorParam is the
-- string comparator type (0 exact); AliasName a second field compared with this one;
-- rows with ignore = 1 are not used.
CREATE TABLE tblMatchingParameters (
    FieldName VARCHAR(50),
    Weight DOUBLE PRECISION,
    MissingValues VARCHAR(255),
    ExactMatch SMALLINT,
    StringComparatorParam SMALLINT,
    AliasName VARCHAR(50),
    ignore SMALLINT DEFAULT 0
);

-- Linkage settings of the import and the pending window: one row each.
CREATE TABLE tblFnkParameters (
    LinkDuringImport SMALLINT,
    ConsolidateDuringImport SMALLINT,
    ManualLinkInPending SMALLINT,
    ManualConsolidateInPending SMALLINT,
    SurePatientMatch SMALLINT,
    PotentialPatientMatch SMALLINT,
    ScoreDifferenceForPatientLink SMALLINT,
    VoidDuplicateAbstract SMALLINT
);

CREATE TABLE tblQndParameters (
    VoidDuplicateAbstract SMALLINT,
    ViewUnconsolidatedAbstracts SMALLINT,
    CSCalculation SMALLINT
);

-- Extracts: the definitions of the built-in and saved extracts, and the interstate exchange log.
-- A wizard definition of the delimited format keeps its delimiter, as typed.
CREATE TABLE ExtractID (
    ExtractID INTEGER NOT NULL PRIMARY KEY,
    ExtractName VARCHAR(100),
    RecordSource VARCHAR(1),
    OutputType VARCHAR(1),
    WhereTables TEXT,
    FieldsTables TEXT,
    RowSelection TEXT,
    SQLStmt TEXT,
    editor VARCHAR(3),
    Delimiter TEXT
);
CREATE TABLE ExtractFields (
    ExtractFieldID @IDENTITY@,
    ExtractId INTEGER NOT NULL,
    Field INTEGER,
    Seq INTEGER,
    OrderBY INTEGER
);
CREATE INDEX ExtractFields_ExtractId ON ExtractFields (ExtractId, ExtractFieldID);
CREATE TABLE XCHGLOG (
    XCHGLOGID BIGINT NOT NULL PRIMARY KEY,
    RegType VARCHAR(10),
    RegistryID VARCHAR(10),
    DXDateFrom VARCHAR(8),
    DxDateTo VARCHAR(8),
    ReceiveState VARCHAR(2),
    SendState VARCHAR(2),
    TotalCount BIGINT,
    ExtractDate DATE,
    ExtractType VARCHAR(30)
);
CREATE TABLE XCHGDETAIL (
    DETAILID BIGINT NOT NULL PRIMARY KEY,
    MedRefID BIGINT,
    PatientID BIGINT,
    AbsRefID BIGINT,
    XCHGID BIGINT NOT NULL
);
CREATE INDEX XCHGDETAIL_XCHGID ON XCHGDETAIL (XCHGID);

-- Pending abstracts: the configured columns of the pending list, one row per column.
-- FieldName names a column of ABSTRACTS, Abstracts_2 or Abstracts_3 (and heads the list
-- column); DefaultSort -1 marks the column a fresh list is sorted by; DefaultSortOrder not 0
-- sorts descending; ColWidth in twips (Null: 1000); columnpos orders the columns.
CREATE TABLE tblPlistFields (
    FieldName VARCHAR(64) NOT NULL,
    DefaultSort SMALLINT DEFAULT 0,
    DefaultSortOrder SMALLINT DEFAULT 0,
    ColWidth INTEGER,
    columnpos INTEGER
);
-- Abstract import: one IMPORTLOG row per file an import was started on (added before the
-- file's transaction, updated after it), and one ImportDetail row per abstract read (inside the
-- file's transaction). Identifiers and counters are 32-bit or wider.
CREATE TABLE IMPORTLOG (
    IMPORTID BIGINT NOT NULL PRIMARY KEY,
    FILENAME TEXT,
    ABSCOUNT INTEGER,
    AUTHID VARCHAR(3),
    MATCHRUN SMALLINT,
    DATEIMPORTED @TIMESTAMP@,
    ABSIMPORTED INTEGER,
    ABSVOIDED INTEGER,
    NEWCASECOUNT INTEGER,
    CASEIDS TEXT,
    Message TEXT,
    DisposedAtImport INTEGER,
    NewTumors INTEGER,
    NewFacilities INTEGER,
    PendingTumorLinkage INTEGER,
    PendingConsolidation INTEGER,
    PendingTumorSequence INTEGER,
    PendingTumorSequence_newtumor INTEGER,
    PendingPatientLinkage INTEGER,
    PendingDuplicate INTEGER,
    PendingEdit INTEGER,
    PendingCS INTEGER
);
CREATE INDEX IMPORTLOG_FILENAME ON IMPORTLOG (FILENAME);
CREATE INDEX IMPORTLOG_DATEIMPORTED ON IMPORTLOG (DATEIMPORTED);

-- One row per imported abstract (written by the linkage subsystem's ImportDetailRtn). The column
-- order is the one the import-log browsers read by position.
CREATE TABLE ImportDetail (
    AbsRefID BIGINT,
    PatientID VARCHAR(20),
    NameX VARCHAR(100),
    Abstractor VARCHAR(3),
    DxDate VARCHAR(8),
    Status INTEGER,
    Score INTEGER,
    Projects TEXT,
    ImportID BIGINT,
    DetailID BIGINT NOT NULL PRIMARY KEY,
    MedRefID BIGINT,
    Status2 INTEGER
);
CREATE INDEX ImportDetail_ImportID ON ImportDetail (ImportID);
CREATE INDEX ImportDetail_AbsRefID ON ImportDetail (AbsRefID);
-- Projects (projects area): at most twenty numbered projects, analytical (1) or
-- non-analytical (2), each with a priority 1..n among the projects of its type and the case
-- identifier option (-1/0). Abstracts, patients and tumours carry PROJECT1..PROJECT20 (-1 member).
CREATE TABLE PROJECTS (
    PROJECTID INTEGER NOT NULL PRIMARY KEY,
    PROJECTNAME VARCHAR(10),
    PROJECTTYPE SMALLINT,
    PROJECTPRIORITY INTEGER,
    CASEIDGENERATED SMALLINT DEFAULT 0
);
CREATE INDEX PROJECTS_PROJECTTYPE ON PROJECTS (PROJECTTYPE, PROJECTPRIORITY);
-- Administration: the record of database merges (read by the merge log; no merge writes it here).
CREATE TABLE MergeTitle (
    MergeID INTEGER NOT NULL PRIMARY KEY,
    MergeTitle VARCHAR(255)
);
CREATE TABLE MergeLog (
    MergeID INTEGER NOT NULL,
    DispositionID INTEGER NOT NULL,
    RegCaseID BIGINT,
    SrcCaseID BIGINT
);
CREATE INDEX MergeLog_Disposition ON MergeLog (MergeID, DispositionID);
CREATE INDEX MergeLog_RegCaseID ON MergeLog (MergeID, RegCaseID);
CREATE INDEX MergeLog_SrcCaseID ON MergeLog (MergeID, SrcCaseID);
-- Case search and import detail (search area).
-- The case search's output columns, one set shared by every user and workstation, read in
-- Sequence order (gaps allowed).
CREATE TABLE SearchOutputColumns (
    userid VARCHAR(3),
    FieldName VARCHAR(50) NOT NULL,
    FieldWidth INTEGER,
    Sequence INTEGER
);
-- A scratch copy of import detail rows, empty at rest; the columns of ImportDetail.
CREATE TABLE TempImpDtl (
    AbsRefID BIGINT,
    PatientID VARCHAR(20),
    NameX VARCHAR(100),
    Abstractor VARCHAR(3),
    DxDate VARCHAR(8),
    Status INTEGER,
    Score INTEGER,
    Projects TEXT,
    ImportID BIGINT,
    DetailID BIGINT,
    MedRefID BIGINT,
    Status2 INTEGER
);
