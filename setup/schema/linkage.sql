-- Linkage-rules database of the logic engine: parameters, master code tables, equivalencies,
-- linkage rules, custom logic sets, the record-to-audit mapping and the linkage audit. Same
-- conventions as main.sql; the delivered rows are in linkage-rows.sql.

-- Named parameters of the engine (FnkCustomLogicPath, DxDateSpread, OutOfService, Broadcast).
CREATE TABLE tblAppParms (
    strKeyWord VARCHAR(50) NOT NULL PRIMARY KEY,
    strParameter VARCHAR(255),
    strDescription VARCHAR(255)
);

-- Copies of record-object fields into audit rows: one mapping per source kind and table.
CREATE TABLE tblDataMappingTables (
    lngTableMappingID INTEGER NOT NULL PRIMARY KEY,
    strSourceTable VARCHAR(50) NOT NULL,
    strDestinationTable VARCHAR(64) NOT NULL
);
CREATE TABLE tblDataMappingFields (
    lngFieldMappingID @IDENTITY@,
    lngTableMappingID INTEGER NOT NULL,
    strSourceFieldName VARCHAR(100) NOT NULL,
    strDestinationFieldName VARCHAR(64) NOT NULL,
    strConversion VARCHAR(30)
);
CREATE INDEX tblDataMappingFields_Table ON tblDataMappingFields (lngTableMappingID);

-- Master code tables. A group is an entry of the same table; 0 means no group.
CREATE TABLE tblSites (
    lngSiteID INTEGER NOT NULL PRIMARY KEY,
    strSiteCode VARCHAR(10) NOT NULL,
    strSiteDescription VARCHAR(100),
    lngSiteGroupID INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tblSites_Code ON tblSites (strSiteCode);
CREATE TABLE tblHistologies (
    lngHistologyID INTEGER NOT NULL PRIMARY KEY,
    strHistologyCode VARCHAR(10) NOT NULL,
    strHistologyDescription VARCHAR(100),
    lngHistologyGroupID INTEGER NOT NULL DEFAULT 0,
    strHistologyType VARCHAR(10)
);
CREATE TABLE tblLateralities (
    lngLateralityID INTEGER NOT NULL PRIMARY KEY,
    strLateralityCode VARCHAR(10) NOT NULL,
    strLateralityDescription VARCHAR(100)
);
CREATE TABLE tblBehaviors (
    lngBehaviorID INTEGER NOT NULL PRIMARY KEY,
    strBehaviorCode VARCHAR(10) NOT NULL,
    strBehaviorDescription VARCHAR(100)
);
CREATE TABLE tblReportingHospitals (
    lngFacilityID INTEGER NOT NULL PRIMARY KEY,
    strFacilityCode VARCHAR(15) NOT NULL,
    strFacilityName VARCHAR(100),
    lngFacilityGroupID INTEGER NOT NULL DEFAULT 0
);

-- Pairs of codes that count as the same: lngLKey the lower code, lngHKey the higher (by
-- character code); each pair is stored once.
CREATE TABLE tblSiteEquivalencies (
    lngEquivalencyID @IDENTITY@,
    lngLKey VARCHAR(15) NOT NULL,
    lngHKey VARCHAR(15) NOT NULL,
    strRuleName VARCHAR(50) NOT NULL
);
CREATE INDEX tblSiteEquivalencies_Keys ON tblSiteEquivalencies (lngLKey, lngHKey);
CREATE TABLE tblHistologyEquivalencies (
    lngEquivalencyID @IDENTITY@,
    lngLKey VARCHAR(15) NOT NULL,
    lngHKey VARCHAR(15) NOT NULL,
    strRuleName VARCHAR(50) NOT NULL
);
CREATE INDEX tblHistologyEquivalencies_Keys ON tblHistologyEquivalencies (lngLKey, lngHKey);
CREATE TABLE tblLateralityEquivalencies (
    lngEquivalencyID @IDENTITY@,
    lngLKey VARCHAR(15) NOT NULL,
    lngHKey VARCHAR(15) NOT NULL,
    strRuleName VARCHAR(50) NOT NULL
);
CREATE INDEX tblLateralityEquivalencies_Keys ON tblLateralityEquivalencies (lngLKey, lngHKey);
CREATE TABLE tblBehaviorEquivalencies (
    lngEquivalencyID @IDENTITY@,
    lngLKey VARCHAR(15) NOT NULL,
    lngHKey VARCHAR(15) NOT NULL,
    strRuleName VARCHAR(50) NOT NULL
);
CREATE INDEX tblBehaviorEquivalencies_Keys ON tblBehaviorEquivalencies (lngLKey, lngHKey);
CREATE TABLE tblReportingHospitalEquivalencies (
    lngEquivalencyID @IDENTITY@,
    lngLKey VARCHAR(15) NOT NULL,
    lngHKey VARCHAR(15) NOT NULL,
    strRuleName VARCHAR(50) NOT NULL
);
CREATE INDEX tblReportingHospitalEquivalencies_Keys ON tblReportingHospitalEquivalencies (lngLKey, lngHKey);

-- Linkage rules. lngLRSTID: 1 same site, 2 another site, 3 a site grouped with the abstract's.
-- Result columns: 0 any, 1 same, 2 different. lngDisposition: 0 New, 1 Consolidate, 2 Review,
-- above 2 a custom logic set. Rules named up to 'C000100' are the general rules of every site.
CREATE TABLE tblLinkageRules (
    lngLRRID INTEGER NOT NULL PRIMARY KEY,
    lngRAID INTEGER DEFAULT 0,
    strRuleName VARCHAR(50) NOT NULL,
    strRuleDescription VARCHAR(255),
    lngLRSTID INTEGER NOT NULL,
    lngHistologyCodeResult INTEGER NOT NULL DEFAULT 0,
    lngLateralityCodeResult INTEGER NOT NULL DEFAULT 0,
    lngBehaviorCodeResult INTEGER NOT NULL DEFAULT 0,
    lngDxDateCodeResult INTEGER NOT NULL DEFAULT 0,
    lngDxFacilityCodeResult INTEGER NOT NULL DEFAULT 0,
    lngDisposition INTEGER NOT NULL DEFAULT 2,
    fActive SMALLINT NOT NULL DEFAULT -1
);
CREATE TABLE tblLinkageRuleSets (
    lngLRSCID INTEGER NOT NULL PRIMARY KEY,
    strRuleSetName VARCHAR(100)
);
CREATE TABLE tblLinkageRuleSetMembers (
    lngLRSCID INTEGER NOT NULL,
    lngLRRID INTEGER NOT NULL,
    lngSequence INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (lngLRSCID, lngLRRID)
);
CREATE TABLE tblLinkageRuleSiteMembers (
    lngSiteID INTEGER NOT NULL,
    lngLRSCID INTEGER NOT NULL,
    lngSequence INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (lngSiteID, lngLRSCID)
);
CREATE TABLE tblLinkageRulesSiteGroupMembers (
    lngSiteID INTEGER NOT NULL,
    lngTumorSiteID INTEGER NOT NULL,
    PRIMARY KEY (lngSiteID, lngTumorSiteID)
);

-- Custom logic: routines registered by the custom logic script, grouped into sets that a rule
-- names through its lngDisposition.
CREATE TABLE tblCustomLogicRepository (
    lngCLRID @IDENTITY@,
    strCustomLogicModuleName VARCHAR(100) NOT NULL,
    strDescription VARCHAR(255)
);
CREATE TABLE tblCustomLogicSets (
    lngCLSCID INTEGER NOT NULL PRIMARY KEY,
    strSetName VARCHAR(100)
);
CREATE TABLE tblCustomLogicSetMembers (
    lngCLSCID INTEGER NOT NULL,
    lngCLRID INTEGER NOT NULL,
    lngSequence INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (lngCLSCID, lngCLRID)
);

-- The linkage audit: one abstract row per run (and per consolidation), one tumour row per
-- existing tumour, one reporting-hospital row per abstract of the patient. Never removed by the
-- engine.
CREATE TABLE tblAuditAbstracts (
    lngAID @IDENTITY@,
    dtmDateStamp @TIMESTAMP@,
    lngAbsRefID BIGINT,
    lngPatientID BIGINT,
    strAuditSource VARCHAR(20),
    strsitevalue VARCHAR(10),
    strHistologyValue VARCHAR(10),
    strLateralityValue VARCHAR(10),
    strbehaviourvalue VARCHAR(10),
    strdxdateValue VARCHAR(8),
    dtmDxDate @TIMESTAMP@,
    strDxFacilityValue VARCHAR(15),
    strHistologyType VARCHAR(10),
    strDisposition VARCHAR(50),
    strRuleName VARCHAR(255),
    lngMedRefID BIGINT,
    lngTID BIGINT
);
CREATE INDEX tblAuditAbstracts_AbsRefID ON tblAuditAbstracts (lngAbsRefID);
CREATE TABLE tblAuditTumors (
    lngTID @IDENTITY@,
    lngAID BIGINT,
    lngMedRefID BIGINT,
    strSeqNumCentr VARCHAR(2),
    strSiteCode VARCHAR(10),
    strsitevalue VARCHAR(10),
    strHistologyValue VARCHAR(10),
    strLateralityValue VARCHAR(10),
    strbehaviourvalue VARCHAR(10),
    strdxdateValue VARCHAR(8),
    dtmDxDate @TIMESTAMP@,
    strDxFacilityValue VARCHAR(15),
    intSamenessScore INTEGER,
    lngDisposition INTEGER,
    strRuleName VARCHAR(255),
    strHistologyActualResult VARCHAR(100),
    lngHistologyCodeResult INTEGER,
    strSiteActualResult VARCHAR(100),
    lngSiteCodeResult INTEGER,
    strLateralityActualResult VARCHAR(100),
    lngLateralityCodeResult INTEGER,
    strBehaviourActualResult VARCHAR(100),
    lngBehaviourCodeResult INTEGER,
    strDxFacilityActualResult VARCHAR(100),
    lngDxFacilityCodeResult INTEGER,
    strDxDateActualResult VARCHAR(100),
    lngDxDateCodeResult INTEGER
);
CREATE INDEX tblAuditTumors_AID ON tblAuditTumors (lngAID);
CREATE TABLE tblAuditReportingHospitals (
    lngRHID @IDENTITY@,
    lngAID BIGINT,
    dtmDateStamp @TIMESTAMP@,
    lngMedRefID BIGINT,
    lngAbsRefID BIGINT,
    strDxFacilityValue VARCHAR(15)
);
CREATE INDEX tblAuditReportingHospitals_AID ON tblAuditReportingHospitals (lngAID);

-- ===== Consolidation engine =====================================================================
-- Rules, hierarchies, test scenarios and the consolidation audit. The run row of an audit is a row
-- of tblAuditAbstracts (the linkage audit).

-- One rule row per consolidated field: its directives, separated by ';'. Rows run in SortOrder.
CREATE TABLE tblConsolidationRules (
    RuleID @IDENTITY@,
    AbstractFieldName VARCHAR(64) NOT NULL,
    DirectivesString TEXT,
    active INTEGER DEFAULT 1,
    SortOrder INTEGER DEFAULT 0,
    Comments TEXT
);
CREATE INDEX tblConsolidationRules_Active ON tblConsolidationRules (active, SortOrder);

-- Ordered lists of codes for the Hierarchy directive and the name-suffix split.
CREATE TABLE tblHierarchy (
    HierarchyID @IDENTITY@,
    FieldName VARCHAR(64) NOT NULL,
    HierarchyString TEXT NOT NULL,
    BeginningCodeWins SMALLINT DEFAULT -1
);
CREATE INDEX tblHierarchy_FieldName ON tblHierarchy (FieldName);

-- Test scenarios for the simulation of one field, and their values: per field, in SortOrder,
-- the Existing value, the Incoming value, then one value per historical abstract.
CREATE TABLE tblScenario (
    ScenarioID INTEGER NOT NULL PRIMARY KEY,
    FieldName VARCHAR(64) NOT NULL,
    DesiredResult TEXT,
    Description TEXT
);
CREATE TABLE tblScenarioData (
    ScenarioDataID @IDENTITY@,
    ScenarioID INTEGER NOT NULL,
    FieldName VARCHAR(64) NOT NULL,
    fieldvalue TEXT,
    SortOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tblScenarioData_Scenario ON tblScenarioData (ScenarioID, SortOrder);
CREATE VIEW qryScenarioData AS
    SELECT ScenarioDataID, ScenarioID, FieldName, fieldvalue, SortOrder FROM tblScenarioData;

-- The consolidation audit: one row per field with a log, one row per row of its log grid
-- (the cells joined by tabs).
CREATE TABLE tblAuditConsolidationFields (
    lngAuditConsolidationFieldID @IDENTITY@,
    lngAID BIGINT NOT NULL,
    strFieldName VARCHAR(64),
    strDisposition VARCHAR(10),
    strDirectives TEXT,
    strConsolidatedValue TEXT,
    strExistingValue TEXT,
    strIncomingValue TEXT,
    dtmDateStamp @TIMESTAMP@
);
CREATE INDEX tblAuditConsolidationFields_AID ON tblAuditConsolidationFields (lngAID);
CREATE TABLE tblAuditConsolidationGrid (
    lngAuditConsolidationGridID @IDENTITY@,
    lngAuditConsolidationFieldID BIGINT NOT NULL,
    intRow INTEGER NOT NULL,
    strColumnData TEXT,
    dtmDateStamp @TIMESTAMP@,
    lngAID BIGINT NOT NULL
);
CREATE INDEX tblAuditConsolidationGrid_Field ON tblAuditConsolidationGrid (lngAuditConsolidationFieldID, intRow);

-- Delivered consolidation rules: one directive string per patient and tumour field of the
-- delivered layout that abstracts carry (keys, counters and long texts are not consolidated).
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxCity', 'KnownOverUnknown;MostCompleteAddressByDate(Earliest,DxDate,DxAddrNoStreet,DxCity,DxState,DxPostalCode,DxCounty,(1,2,3,4,5))', 1, 10);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxState', 'KnownOverUnknown;MostCompleteAddressByDate(Earliest,DxDate,DxAddrNoStreet,DxCity,DxState,DxPostalCode,DxCounty,(1,2,3,4,5))', 1, 20);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxPostalCode', 'KnownOverUnknown;MostCompleteAddressByDate(Earliest,DxDate,DxAddrNoStreet,DxCity,DxState,DxPostalCode,DxCounty,(1,2,3,4,5))', 1, 30);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxCounty', 'KnownOverUnknown;MostCompleteAddressByDate(Earliest,DxDate,DxAddrNoStreet,DxCity,DxState,DxPostalCode,DxCounty,(1,2,3,4,5))', 1, 40);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusTract708090', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 50);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusBlkGrp708090', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 60);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusCodSys708090', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 70);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusTrCert708090', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 80);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusTract2000', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 90);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusBlkGrp2000', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 100);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusTrCert2000', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 110);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('MARITAL', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 120);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RACE1', 'KnownOverUnknown;CheckRaceCodingSystem(RaceCodSysCurrent);MostFrequent;MostRecent', 1, 130);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RACE2', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 140);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RACE3', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 150);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RACE4', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 160);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RACE5', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 170);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RaceCodSysCurrent', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 180);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RaceCodSysOriginal', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 190);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('HISPANIC', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 200);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ComputedEthnicity', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 210);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ComputedEthnicSource', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 220);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SEX', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 230);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('BIRTHDATE', 'KnownOverUnknown;MostCompleteDate;MostFrequent;MostRecent', 1, 240);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('BPCODE', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 250);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusOccCode', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 260);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusIndCode', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 270);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('OccupationSource', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 280);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('IndustrySource', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 290);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CensusOccIndSys', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 300);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NhiaDerivedHispOrig', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 310);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RaceNapiia', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 320);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('IHSLink', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 330);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxDate', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 340);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('PSite', 'KnownOverUnknown;MostFrequent;Longer;MostRecent', 1, 350);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Laterality', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 360);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('HistTypeICDO2', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 370);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('BehaviorICDO2', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 380);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('HistTypeICDO3', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 390);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('BehaviorICDO3', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 400);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Grade', 'KnownOverUnknown;HighestCode', 1, 410);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SiteCodingSysCurr', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 420);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SiteCodingSysOrig', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 430);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('MorphCodingSysCurr', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 440);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('MorphCodingSysOrig', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 450);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxConf', 'KnownOverUnknown;LowestCode', 1, 460);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TypeRepSrc', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 470);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CasefindingSource', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 480);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('AmbiguousTermDx', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 490);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DateConclusiveDx', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 500);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('MultTumRptAsOnePrim', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 510);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DateOfMultTumors', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 520);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('MultiplicityCounter', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 530);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SeerSumStage2000', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 540);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SeerSumStage1977', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 550);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODTumorSize', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 560);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODExtension', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 570);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODExtProstPath', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 580);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODLymphNodeInvolv', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 590);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODNodPos', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 600);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODNodExam', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 610);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODOld13Digit', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 620);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODOld2Digit', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 630);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('EODOld4Digit', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 640);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CodingSystemForEOD', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 650);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMEditionNumber', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 660);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMPathT', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 670);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMPathN', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 680);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMPathM', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 690);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMPathStageGroup', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 700);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMPathDescriptor', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 710);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMPathStagedBy', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 720);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMClinT', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 730);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMClinN', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 740);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMClinM', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 750);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMClinStageGroup', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 760);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMClinDescriptor', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 770);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TNMClinStagedBy', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 780);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('PediatricStage', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 790);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('PediatricStagingSys', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 800);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('PediatricStagedBy', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 810);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TumorMarker1', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 820);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TumorMarker2', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 830);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TumorMarker3', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 840);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('LymphVascularInv', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 850);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSTumorSize', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 860);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSExt', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 870);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSizeExtEval', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 880);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSLymphNodes', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 890);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSNodesEval', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 900);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSMetsDx', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 910);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSMetsEval', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 920);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSMetsDxBone', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 930);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSMetsDxBrain', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 940);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSMetsDxLiver', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 950);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSMetsDxLung', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 960);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSSF1', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 970);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSSF2', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 980);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSSF3', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 990);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSSF4', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1000);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSSF5', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1010);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSSSF6', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1020);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedT', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1030);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedTDescrip', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1040);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedN', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1050);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedNDescrip', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1060);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedM', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1070);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedMDescrip', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1080);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedStageGroup', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1090);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedSS1977', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1100);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedSS2000', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1110);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedTNMFlag', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1120);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedSS77Flag', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1130);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DerivedSS2000Flag', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1140);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSVerInputCurrent', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1150);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSVer1st', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1160);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CSVerLatest', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1170);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DateInitialRxSeer', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1180);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Date1stCrsRxCoc', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1190);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateSurgery', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1200);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateMostDefinSurg', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1210);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateSurgicalDisch', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1220);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateRadiation', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1230);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateRadiationEnded', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1240);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateSystemic', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1250);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateChemo', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1260);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateHormone', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1270);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateBrm', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1280);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateOther', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1290);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxDateDxStgProc', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1300);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummTreatStatus', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1310);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgPrimSite', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1320);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummScopeRegLnSur', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1330);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgOthRegDis', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1340);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummRegLnExamined', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1350);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgApproach', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1360);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgMargins', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1370);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummReconstruct1st', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1380);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ReasonNoSurgery', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1390);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummDxStgProc', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1400);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummPalliativeProc', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1410);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummRadiation', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1420);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummRadToCns', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1430);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgRadSeq', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1440);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummTransplntEndo', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1450);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummChemo', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1460);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummHormone', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1470);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummBrm', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1480);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummOther', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1490);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ReasonNoRadiation', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1500);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxCodingSysCurrent', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1510);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FirstCourseCalcMeth', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1520);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadRegionalDoseCgy', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1530);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadNoTreatmentVol', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1540);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadTreatmentVolume', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1550);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadLocationOfRx', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1560);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadRegionalRxMod', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1570);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadBoostRxModality', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1580);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RadBoostDoseCgy', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1590);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSystemicSurSeq', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1600);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgeryType', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1610);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgSite9802', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1620);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummScopeReg9802', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1630);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RxSummSurgOth9802', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1640);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsDate', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1650);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsSurg', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1660);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndScopeLnSu', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1670);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndSurgOth', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1680);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndRegLnRem', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1690);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsRad', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1700);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsChemo', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1710);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsHorm', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1720);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsBrm', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1730);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRx2ndCrsOth', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1740);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SubsqRxReconstDel', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1750);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SiteICDO1', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1760);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('HistologyICDO1', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1770);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('BehaviorICDO1', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1780);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('GradeICDO1', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1790);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ICDO2ConversionFlag', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1800);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ICDO3ConversionFlag', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1810);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DtTumorRecAvail', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1820);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DateLastContact', 'KnownOverUnknown;LatestDate', 1, 1830);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('VITALSTATUS', 'KnownOverUnknown;SameSourceAs(DateLastContact)', 1, 1840);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CancerStatus', 'KnownOverUnknown;SameSourceAs(DateLastContact)', 1, 1850);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('QualityOfSurvival', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1860);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpSource', 'KnownOverUnknown;SameSourceAs(DateLastContact)', 1, 1870);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NextFollowUpSource', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1880);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CurrCity', 'KnownOverUnknown;MostCompleteAddressByDate(Latest,DateLastContact,CurrAddrNoStreet,CurrCity,CurrState,CurrPostalCode,CurrCounty,(1,2,3,4,5))', 1, 1890);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CurrState', 'KnownOverUnknown;MostCompleteAddressByDate(Latest,DateLastContact,CurrAddrNoStreet,CurrCity,CurrState,CurrPostalCode,CurrCounty,(1,2,3,4,5))', 1, 1900);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CurrPostalCode', 'KnownOverUnknown;MostCompleteAddressByDate(Latest,DateLastContact,CurrAddrNoStreet,CurrCity,CurrState,CurrPostalCode,CurrCounty,(1,2,3,4,5))', 1, 1910);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CurrCounty', 'KnownOverUnknown;MostCompleteAddressByDate(Latest,DateLastContact,CurrAddrNoStreet,CurrCity,CurrState,CurrPostalCode,CurrCounty,(1,2,3,4,5))', 1, 1920);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FupUnusual', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1930);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RecurrenceDate1st', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 1940);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('RecurrenceType1st', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1950);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DTHCAUSE', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1960);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('ICDRevisionNumber', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1970);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Autopsy', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1980);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DthPlace', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 1990);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpSrcCentral', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2000);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DateOfDeathCanada', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 2010);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DtCDTherapy', 'KnownOverUnknown;EarliestMostCompleteDate', 1, 2020);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('LastName', 'KnownOverUnknown;NameSuffix;MostFrequent;MostRecent', 1, 2030);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FirstName', 'KnownOverUnknown;FullnameOverInitial;MostFrequent;MostRecent', 1, 2040);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('MiddleName', 'KnownOverUnknown;FullnameOverInitial;MostFrequent;MostRecent', 1, 2050);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NamePrefix', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2060);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NameSuffix', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2070);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NameAlias', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2080);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NameMaiden', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2090);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('NameSpouseParent', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2100);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('SOCSEC', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2110);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxAddrNoStreet', 'KnownOverUnknown;MostCompleteAddressByDate(Earliest,DxDate,DxAddrNoStreet,DxCity,DxState,DxPostalCode,DxCounty,(1,2,3,4,5))', 1, 2120);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DxAddrSupplementl', 'KnownOverUnknown;MostCompleteAddressByDate(Earliest,DxDate,DxAddrNoStreet,DxCity,DxState,DxPostalCode,DxCounty,(1,2,3,4,5))', 1, 2130);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CurrAddrNoStreet', 'KnownOverUnknown;MostCompleteAddressByDate(Latest,DateLastContact,CurrAddrNoStreet,CurrCity,CurrState,CurrPostalCode,CurrCounty,(1,2,3,4,5))', 1, 2140);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('CurrAddrSupplementl', 'KnownOverUnknown;MostCompleteAddressByDate(Latest,DateLastContact,CurrAddrNoStreet,CurrCity,CurrState,CurrPostalCode,CurrCounty,(1,2,3,4,5))', 1, 2150);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Telephone', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2160);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('DCStateFileNum', 'KnownOverUnknown;VerifyDCandLastContact;MostRecent', 1, 2170);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpContactName', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2180);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpContactNoSt', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2190);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpContactSuppl', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2200);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpContactCity', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2210);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpContactState', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2220);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('FollowUpContactZip', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2230);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Latitude', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2240);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('Longitude', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2250);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TextUsualOccupation', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2260);
INSERT INTO tblConsolidationRules (AbstractFieldName, DirectivesString, active, SortOrder) VALUES ('TextUsualIndustry', 'KnownOverUnknown;MostFrequent;MostRecent', 1, 2270);
INSERT INTO tblHierarchy (FieldName, HierarchyString, BeginningCodeWins) VALUES ('GenerationalSuffix', 'JR,SR,I,II,III,IV,V,VI', -1);
INSERT INTO tblHierarchy (FieldName, HierarchyString, BeginningCodeWins) VALUES ('Grade', '4,3,2,1,5-8,9', -1);
