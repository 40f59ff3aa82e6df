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
-- The default edit configurations over the delivered metafile's edit sets. The abstracts' one
-- derives every collaborative stage (CSCalculation 7: 1 SEER Summary Stage 1977, 2 SEER Summary
-- Stage 2000, 4 AJCC, summed).
INSERT INTO preferences (configid, ConfigName, ApplyTo, BxAbstractDefault, BxConsolidatedDefault, QzDefault,
    DmDefault, DisplayName, SkipEmpty, SkipFail, SuppressWarn, RunOnOpen, RunSingle, RunMulti, RunOnMove, RunOnSave,
    EditSetName, LowerBDt, UpperDXDt, UpperFUDt, CSCalculation)
    VALUES (1, 'Default Abstracts', 'A', -1, 0, 0, 0, 'ALL FIELDS', 1, 0, 0, 0, -1, 0, 0, -1,
    'Quendle Demo - Required', '01011973', '12312030', '12312030', 7);
INSERT INTO preferences (configid, ConfigName, ApplyTo, BxAbstractDefault, BxConsolidatedDefault, QzDefault,
    DmDefault, DisplayName, SkipEmpty, SkipFail, SuppressWarn, RunOnOpen, RunSingle, RunMulti, RunOnMove, RunOnSave,
    EditSetName, LowerBDt, UpperDXDt, UpperFUDt, CSCalculation)
    VALUES (2, 'Default Consolidated', 'C', 0, -1, 0, 0, 'ALL FIELDS', 1, 0, 0, 0, -1, 0, 0, -1,
    'Quendle Demo - Consolidated', '01011973', '12312030', '12312030', 0);
-- Patient matching. Blocking fields (ExactMatch 1): the Soundex code of the surname (also of
-- the maiden name), the birth date and the social security number. Weights and thresholds
-- were chosen by measuring precision and recall over generated registries.
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('SOCSEC', 30, '000000000,999999999,888888888', 1, 6, NULL, 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('SOUNDEX', 4, '0000', 1, 0, 'NameMaiden', 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('BIRTHDATE', 20, '00000000,99999999', 1, 3, NULL, 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('LastName', 15, NULL, 0, 3, 'NameMaiden', 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('FirstName', 12, NULL, 0, 3, NULL, 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('MiddleName', 3, NULL, 0, 0, NULL, 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('SEX', 5, '9', 0, 0, NULL, 0);
INSERT INTO tblMatchingParameters (FieldName, Weight, MissingValues, ExactMatch, StringComparatorParam, AliasName, ignore)
    VALUES ('NameSuffix', 8, NULL, 0, 0, NULL, 0);
INSERT INTO tblFnkParameters (LinkDuringImport, ConsolidateDuringImport, ManualLinkInPending, ManualConsolidateInPending,
    SurePatientMatch, PotentialPatientMatch, ScoreDifferenceForPatientLink, VoidDuplicateAbstract)
    VALUES (-1, -1, -1, -1, 90, 60, 5, 0);
INSERT INTO tblQndParameters (VoidDuplicateAbstract, ViewUnconsolidatedAbstracts, CSCalculation) VALUES (0, -1, 0);
-- Pending abstracts: the list's delivered columns.
INSERT INTO tblPlistFields (FieldName, DefaultSort, DefaultSortOrder, ColWidth, columnpos) VALUES ('NAMEX', -1, 0, 2500, 1);
INSERT INTO tblPlistFields (FieldName, DefaultSort, DefaultSortOrder, ColWidth, columnpos) VALUES ('DxDate', 0, 0, 1200, 2);
INSERT INTO tblPlistFields (FieldName, DefaultSort, DefaultSortOrder, ColWidth, columnpos) VALUES ('RepHosp', 0, 0, 1200, 3);
INSERT INTO tblPlistFields (FieldName, DefaultSort, DefaultSortOrder, ColWidth, columnpos) VALUES ('HeldFor', 0, 0, 800, 4);
