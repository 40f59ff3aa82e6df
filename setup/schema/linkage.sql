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
