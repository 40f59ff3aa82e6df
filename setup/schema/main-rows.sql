-- Delivered rows of the main registry database (the administrator's password is added by the
-- setup step from what the installer gives).
INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('ZURLog', 0);
INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('RekeyLog', 0);
INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('ImportDetail', 0);
INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('XCHGLOG', 0);
INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('XCHGDETAIL', 0);
INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('ExtractID', 0);
INSERT INTO Version (AppVersion, DBVersion) VALUES ('1.06.00', '1.05.00');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('ABS', 'Abstracts');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('MED', 'Tumor summaries');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('DEM', 'Patients');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('PRJ', 'Projects');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('CRF', 'Critical fields');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('USR', 'Users');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('ADM', 'Administrator password');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('DOC', 'Doctors');
INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('HOS', 'Hospitals');
-- The default edit configurations over the delivered metafile's edit sets.
INSERT INTO preferences (configid, ConfigName, ApplyTo, BxAbstractDefault, BxConsolidatedDefault, QzDefault,
    DmDefault, DisplayName, SkipEmpty, SkipFail, SuppressWarn, RunOnOpen, RunSingle, RunMulti, RunOnMove, RunOnSave,
    EditSetName, LowerBDt, UpperDXDt, UpperFUDt, CSCalculation)
    VALUES (1, 'Default Abstracts', 'A', -1, 0, 0, 0, 'ALL FIELDS', 1, 0, 0, 0, -1, 0, 0, -1,
    'Rivevur: 1998 Vosk - Required', '01011973', '12312030', '12312030', 0);
INSERT INTO preferences (configid, ConfigName, ApplyTo, BxAbstractDefault, BxConsolidatedDefault, QzDefault,
    DmDefault, DisplayName, SkipEmpty, SkipFail, SuppressWarn, RunOnOpen, RunSingle, RunMulti, RunOnMove, RunOnSave,
    EditSetName, LowerBDt, UpperDXDt, UpperFUDt, CSCalculation)
    VALUES (2, 'Default Consolidated', 'C', 0, -1, 0, 0, 'ALL FIELDS', 1, 0, 0, 0, -1, 0, 0, -1,
    'Quendle Demo - Consolidated', '01011973', '12312030', '12312030', 0);
