#!/usr/bin/env python3
"""Generates layout.csv and layout-settings.csv, the delivered record layout.

Item numbers, NAACCR names, lengths and titles come from the public NAACCR
version 12 items list (pass its CSV as the first argument). The arrangement is
the registry's own: record type at column 1, a one-character record version at
column 19, incidence items up to column 1446, the state/requestor area at
columns 1447-1946 (registry items and the twenty project-id columns), the
confidential items after it and the long-text items last. The long-text items
come first in dictionary order.

    python3 make_layout.py /path/to/naaccr-12-layout.csv
"""
import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

VERSION_START = 19
INCIDENCE_FIRST, INCIDENCE_LAST = 20, 1446
STATE_FIRST, STATE_LAST = 1447, 1946
PROJECT_IDS_START = 1927  # twenty one-character project ids, 1927-1946
CONF_FIRST = 1947
RECORD_LENGTH_I = 1946
RECORD_LENGTH_C = 3339

# Per item: (item, FieldName, PatTable, MedTable, QndAbsTable, extra) where extra may set
# Prompting, promptingvalue, EntryCheck, LookupSpec, IsProtected, UnknownValues, Length,
# Title, Justification, Date.
P1, P2 = 1, 2


def it(item, name, pat=0, med=0, ab=0, **extra):
    return dict(item=item, name=name, pat=pat, med=med, ab=ab, **extra)


def T(table):
    return dict(Prompting="T", promptingvalue=table, EntryCheck="T")


COUNTY = dict(Prompting="F", EntryCheck="F", LookupSpec="COUNTY")

# Column 1 to 19: fixed header.
HEADER = [
    (1, it(10, "RECTYPE", ab=1)),
    (2, it(30, "REGTYPE", ab=1, **T("regtypetab"))),
    (3, it(35, "FINCODSYS", ab=1, Length=1, Title="FIN Coding System")),
    (4, it(40, "REGISTRYID", ab=1, Justification="Y")),
    (14, it(60, "TumorRecNumber", ab=2)),
    (VERSION_START, it(50, "NAACCRRecVer", ab=1, Length=1)),
]

# Incidence items, packed in this order from column 20. The collaborative-stage inputs name
# their table of the staging schema in COLLABLOOKUP(n).
INCIDENCE = [
    it(20, "PatientID", pat=P1, med=1, ab=1, IsProtected=-1),
    it(21, "PatSysIDHosp", ab=2),
    it(70, "DxCity", med=2, ab=2),
    it(80, "DxState", med=1, ab=3, **T("Statetab")),
    it(100, "DxPostalCode", med=2, ab=2),
    it(90, "DxCounty", med=1, ab=1, UnknownValues="999", **COUNTY),
    it(110, "CensusTract708090", med=2, ab=2),
    it(368, "CensusBlkGrp708090", med=2, ab=2),
    it(120, "CensusCodSys708090", med=2, ab=2),
    it(364, "CensusTrCert708090", med=2, ab=2),
    it(130, "CensusTract2000", med=2, ab=2),
    it(362, "CensusBlkGrp2000", med=2, ab=2),
    it(365, "CensusTrCert2000", med=2, ab=2),
    it(150, "MARITAL", med=1, ab=1, UnknownValues="9"),
    it(160, "RACE1", pat=P1, ab=1, UnknownValues="99", **T("Race1Tab")),
    it(161, "RACE2", pat=P2, ab=2, UnknownValues="99"),
    it(162, "RACE3", pat=P2, ab=2, UnknownValues="99"),
    it(163, "RACE4", pat=P2, ab=2, UnknownValues="99"),
    it(164, "RACE5", pat=P2, ab=2, UnknownValues="99"),
    it(170, "RaceCodSysCurrent", pat=P2, ab=2),
    it(180, "RaceCodSysOriginal", pat=P2, ab=2),
    it(190, "HISPANIC", pat=P1, ab=1, UnknownValues="9", **T("SpanOrgTab")),
    it(200, "ComputedEthnicity", pat=P2, ab=2),
    it(210, "ComputedEthnicSource", pat=P2, ab=2),
    it(220, "SEX", pat=P1, ab=1, UnknownValues="9", **T("SexTab")),
    it(230, "AgeDx", med=1, ab=1, UnknownValues="999", EntryCheck="H"),
    it(240, "BIRTHDATE", pat=P1, ab=1),
    it(250, "BPCODE", pat=P2, ab=2, UnknownValues="999", Prompting="F", EntryCheck="F",
       LookupSpec="SPECIALGENERIC(place_birthtab)"),
    it(270, "CensusOccCode", pat=P2, ab=2),
    it(280, "CensusIndCode", pat=P2, ab=2),
    it(290, "OccupationSource", pat=P2, ab=2),
    it(300, "IndustrySource", pat=P2, ab=2),
    it(330, "CensusOccIndSys", pat=P2, ab=2),
    it(191, "NhiaDerivedHispOrig", pat=P2, ab=2),
    it(193, "RaceNapiia", pat=P2, ab=2),
    it(192, "IHSLink", pat=P2, ab=2),
    it(380, "SeqNumCentr", med=1, ab=1, IsProtected=-1),
    it(390, "DxDate", med=1, ab=1),
    it(400, "PSite", med=1, ab=1, UnknownValues="C809", Prompting="F", EntryCheck="F",
       LookupSpec="PRIMARYSITE(BxSites,preload)"),
    it(410, "Laterality", med=1, ab=1, UnknownValues="9"),
    it(420, "HistTypeICDO2", med=1, ab=1, Prompting="F", EntryCheck="F", LookupSpec="HISTOLOGY2(Histology2)"),
    it(430, "BehaviorICDO2", med=1, ab=1, **T("BehaviorTab")),
    it(522, "HistTypeICDO3", med=1, ab=1, Prompting="F", EntryCheck="F",
       LookupSpec="HISTOLOGY3(Histology3,preload)"),
    it(523, "BehaviorICDO3", med=1, ab=1, **T("BehaviorTab")),
    it(440, "Grade", med=1, ab=1, UnknownValues="9"),
    it(450, "SiteCodingSysCurr", med=2, ab=2),
    it(460, "SiteCodingSysOrig", med=2, ab=2),
    it(470, "MorphCodingSysCurr", med=2, ab=2),
    it(480, "MorphCodingSysOrig", med=2, ab=2),
    it(490, "DxConf", med=2, ab=1, UnknownValues="9", **T("DxConfTab")),
    it(500, "TypeRepSrc", med=2, ab=1, **T("TypeRepSrcTab")),
    it(501, "CasefindingSource", med=2, ab=2),
    it(442, "AmbiguousTermDx", med=2, ab=2),
    it(443, "DateConclusiveDx", med=2, ab=2),
    it(444, "MultTumRptAsOnePrim", med=2, ab=2),
    it(445, "DateOfMultTumors", med=2, ab=2),
    it(446, "MultiplicityCounter", med=2, ab=2),
    it(540, "RepHosp", ab=1, Justification="Y", **T("HOSPCODES")),
    it(3100, "ArchiveFin", ab=2),
    it(550, "AccessionNumHosp", ab=2),
    it(560, "SeqNumHosp", ab=1),
    it(570, "ABSTRACTOR", ab=1),
    it(580, "Date1stCont", ab=1),
    it(590, "DateInptAdm", ab=2),
    it(600, "DateInptDisch", ab=2),
    it(605, "InpatientStatus", ab=2),
    it(610, "ClassCase", ab=1),
    it(630, "PrimaryPayerDx", ab=2),
    it(668, "RxHospSurgApp2010", ab=2),
    it(670, "RxHospSurgPrimSite", ab=2),
    it(672, "RxHospScopeRegLnSur", ab=2),
    it(674, "RxHospSurgOthRegDis", ab=2),
    it(676, "RxHospRegLnRemoved", ab=2),
    it(690, "RxHospRadiation", ab=2),
    it(700, "RxHospChemo", ab=2),
    it(710, "RxHospHormone", ab=2),
    it(720, "RxHospBrm", ab=2),
    it(730, "RxHospOther", ab=2),
    it(740, "RxHospDxStgProc", ab=2),
    it(3280, "RxHospPalliativeProc", ab=2),
    it(746, "RxHospSurgSite9802", ab=2),
    it(747, "RxHospScopeReg9802", ab=2),
    it(748, "RxHospSurgOth9802", ab=2),
    it(759, "SeerSumStage2000", med=2, ab=2),
    it(760, "SeerSumStage1977", med=2, ab=2),
    it(780, "EODTumorSize", med=2, ab=2),
    it(790, "EODExtension", med=2, ab=2),
    it(800, "EODExtProstPath", med=2, ab=2),
    it(810, "EODLymphNodeInvolv", med=2, ab=2),
    it(820, "EODNodPos", med=2, ab=2, LookupSpec="COLLABLOOKUP(6)"),
    it(830, "EODNodExam", med=2, ab=2, LookupSpec="COLLABLOOKUP(7)"),
    it(840, "EODOld13Digit", med=2, ab=2),
    it(850, "EODOld2Digit", med=2, ab=2),
    it(860, "EODOld4Digit", med=2, ab=2),
    it(870, "CodingSystemForEOD", med=2, ab=2),
    it(1060, "TNMEditionNumber", med=2, ab=2),
    it(880, "TNMPathT", med=2, ab=2),
    it(890, "TNMPathN", med=2, ab=2),
    it(900, "TNMPathM", med=2, ab=2),
    it(910, "TNMPathStageGroup", med=2, ab=2),
    it(920, "TNMPathDescriptor", med=2, ab=2),
    it(930, "TNMPathStagedBy", med=2, ab=2),
    it(940, "TNMClinT", med=2, ab=2),
    it(950, "TNMClinN", med=2, ab=2),
    it(960, "TNMClinM", med=2, ab=2),
    it(970, "TNMClinStageGroup", med=2, ab=2),
    it(980, "TNMClinDescriptor", med=2, ab=2),
    it(990, "TNMClinStagedBy", med=2, ab=2),
    it(1120, "PediatricStage", med=2, ab=2),
    it(1130, "PediatricStagingSys", med=2, ab=2),
    it(1140, "PediatricStagedBy", med=2, ab=2),
    it(1150, "TumorMarker1", med=2, ab=2),
    it(1160, "TumorMarker2", med=2, ab=2),
    it(1170, "TumorMarker3", med=2, ab=2),
    it(1182, "LymphVascularInv", med=2, ab=2),
    it(2800, "CSTumorSize", med=2, ab=2, LookupSpec="COLLABLOOKUP(1)"),
    it(2810, "CSExt", med=2, ab=2, LookupSpec="COLLABLOOKUP(2)"),
    it(2820, "CSSizeExtEval", med=2, ab=2, LookupSpec="COLLABLOOKUP(3)"),
    it(2830, "CSLymphNodes", med=2, ab=2, LookupSpec="COLLABLOOKUP(4)"),
    it(2840, "CSNodesEval", med=2, ab=2, LookupSpec="COLLABLOOKUP(5)"),
    it(2850, "CSMetsDx", med=2, ab=2, LookupSpec="COLLABLOOKUP(8)"),
    it(2860, "CSMetsEval", med=2, ab=2, LookupSpec="COLLABLOOKUP(9)"),
    it(2851, "CSMetsDxBone", med=2, ab=2),
    it(2852, "CSMetsDxBrain", med=2, ab=2),
    it(2853, "CSMetsDxLiver", med=2, ab=2),
    it(2854, "CSMetsDxLung", med=2, ab=2),
    it(2880, "CSSSF1", med=2, ab=2, LookupSpec="COLLABLOOKUP(10)"),
    it(2890, "CSSSF2", med=2, ab=2, LookupSpec="COLLABLOOKUP(11)"),
    it(2900, "CSSSF3", med=2, ab=2, LookupSpec="COLLABLOOKUP(12)"),
    it(2910, "CSSSF4", med=2, ab=2, LookupSpec="COLLABLOOKUP(13)"),
    it(2920, "CSSSF5", med=2, ab=2, LookupSpec="COLLABLOOKUP(14)"),
    it(2930, "CSSSF6", med=2, ab=2, LookupSpec="COLLABLOOKUP(15)"),
    it(2940, "DerivedT", med=2, ab=2),
    it(2950, "DerivedTDescrip", med=2, ab=2),
    it(2960, "DerivedN", med=2, ab=2),
    it(2970, "DerivedNDescrip", med=2, ab=2),
    it(2980, "DerivedM", med=2, ab=2),
    it(2990, "DerivedMDescrip", med=2, ab=2),
    it(3000, "DerivedStageGroup", med=2, ab=2),
    it(3010, "DerivedSS1977", med=2, ab=2),
    it(3020, "DerivedSS2000", med=2, ab=2),
    it(3030, "DerivedTNMFlag", med=2, ab=2),
    it(3040, "DerivedSS77Flag", med=2, ab=2),
    it(3050, "DerivedSS2000Flag", med=2, ab=2),
    it(2937, "CSVerInputCurrent", med=2, ab=2),
    it(2935, "CSVer1st", med=2, ab=2),
    it(2936, "CSVerLatest", med=2, ab=2),
    it(3165, "ICDRevComorbid", ab=3),
    it(3110, "Comorbid1", ab=3),
    it(3120, "Comorbid2", ab=3),
    it(3130, "Comorbid3", ab=3),
    it(3140, "Comorbid4", ab=3),
    it(3150, "Comorbid5", ab=3),
    it(3160, "Comorbid6", ab=3),
    it(1260, "DateInitialRxSeer", med=2, ab=2),
    it(1270, "Date1stCrsRxCoc", med=2, ab=2),
    it(1200, "RxDateSurgery", med=2, ab=2),
    it(3170, "RxDateMostDefinSurg", med=2, ab=2),
    it(3180, "RxDateSurgicalDisch", med=2, ab=2),
    it(1210, "RxDateRadiation", med=2, ab=2),
    it(3220, "RxDateRadiationEnded", med=2, ab=2),
    it(3230, "RxDateSystemic", med=2, ab=2),
    it(1220, "RxDateChemo", med=2, ab=2),
    it(1230, "RxDateHormone", med=2, ab=2),
    it(1240, "RxDateBrm", med=2, ab=2),
    it(1250, "RxDateOther", med=2, ab=2),
    it(1280, "RxDateDxStgProc", med=2, ab=2),
    it(1285, "RxSummTreatStatus", med=2, ab=2),
    it(1290, "RxSummSurgPrimSite", med=2, ab=2),
    it(1292, "RxSummScopeRegLnSur", med=2, ab=2),
    it(1294, "RxSummSurgOthRegDis", med=2, ab=2),
    it(1296, "RxSummRegLnExamined", med=2, ab=2),
    it(1310, "RxSummSurgApproach", med=2, ab=2),
    it(1320, "RxSummSurgMargins", med=2, ab=2),
    it(1330, "RxSummReconstruct1st", med=2, ab=2),
    it(1340, "ReasonNoSurgery", med=2, ab=2),
    it(1350, "RxSummDxStgProc", med=2, ab=2),
    it(3270, "RxSummPalliativeProc", med=2, ab=2),
    it(1360, "RxSummRadiation", med=2, ab=2),
    it(1370, "RxSummRadToCns", med=2, ab=2),
    it(1380, "RxSummSurgRadSeq", med=2, ab=2),
    it(3250, "RxSummTransplntEndo", med=2, ab=2),
    it(1390, "RxSummChemo", med=2, ab=2),
    it(1400, "RxSummHormone", med=2, ab=2),
    it(1410, "RxSummBrm", med=2, ab=2),
    it(1420, "RxSummOther", med=2, ab=2),
    it(1430, "ReasonNoRadiation", med=2, ab=2),
    it(1460, "RxCodingSysCurrent", med=2, ab=2),
    it(1500, "FirstCourseCalcMeth", med=2, ab=2),
    it(1510, "RadRegionalDoseCgy", med=2, ab=2),
    it(1520, "RadNoTreatmentVol", med=2, ab=2),
    it(1540, "RadTreatmentVolume", med=2, ab=2),
    it(1550, "RadLocationOfRx", med=2, ab=2),
    it(1570, "RadRegionalRxMod", med=2, ab=2),
    it(3200, "RadBoostRxModality", med=2, ab=2),
    it(3210, "RadBoostDoseCgy", med=2, ab=2),
    it(1639, "RxSummSystemicSurSeq", med=2, ab=2),
    it(1640, "RxSummSurgeryType", med=2, ab=2),
    it(3190, "ReadmSameHosp30Days", ab=3),
    it(1646, "RxSummSurgSite9802", med=2, ab=2),
    it(1647, "RxSummScopeReg9802", med=2, ab=2),
    it(1648, "RxSummSurgOth9802", med=2, ab=2),
    it(1660, "SubsqRx2ndCrsDate", med=2, ab=3),
    it(1671, "SubsqRx2ndCrsSurg", med=2, ab=3),
    it(1677, "SubsqRx2ndScopeLnSu", med=2, ab=3),
    it(1678, "SubsqRx2ndSurgOth", med=2, ab=3),
    it(1679, "SubsqRx2ndRegLnRem", med=2, ab=3),
    it(1672, "SubsqRx2ndCrsRad", med=2, ab=3),
    it(1673, "SubsqRx2ndCrsChemo", med=2, ab=3),
    it(1674, "SubsqRx2ndCrsHorm", med=2, ab=3),
    it(1675, "SubsqRx2ndCrsBrm", med=2, ab=3),
    it(1676, "SubsqRx2ndCrsOth", med=2, ab=3),
    it(1741, "SubsqRxReconstDel", med=2, ab=3),
    it(1981, "OvrSsNodespos", ab=3),
    it(1982, "OvrSsTnmN", ab=3),
    it(1983, "OvrSsTnmM", ab=3),
    it(1985, "OvrAcsnClassSeq", ab=3),
    it(1986, "OvrHospseqDxconf", ab=3),
    it(1987, "OvrCocSiteType", ab=3),
    it(1988, "OvrHospseqSite", ab=3),
    it(1989, "OvrSiteTnmStggrp", ab=3),
    it(1990, "OvrAgeSiteMorph", ab=3),
    it(2000, "OvrSeqnoDxconf", ab=3),
    it(2010, "OvrSiteLatSeqno", ab=3),
    it(2020, "OvrSurgDxconf", ab=3),
    it(2030, "OvrSiteType", ab=3),
    it(2040, "OvrHistology", ab=3),
    it(2050, "OvrReportSource", ab=3),
    it(2060, "OvrIllDefineSite", ab=3),
    it(2070, "OvrLeukLymphoma", ab=3),
    it(2071, "OvrSiteBehavior", ab=3),
    it(2072, "OvrSiteEodDxDt", ab=3),
    it(2073, "OvrSiteLatEod", ab=3),
    it(2074, "OvrSiteLatMorph", ab=3),
    it(1960, "SiteICDO1", med=2, ab=3),
    it(1971, "HistologyICDO1", med=2, ab=3),
    it(1972, "BehaviorICDO1", med=2, ab=3),
    it(1973, "GradeICDO1", med=2, ab=3),
    it(1980, "ICDO2ConversionFlag", med=2, ab=3),
    it(2116, "ICDO3ConversionFlag", med=2, ab=3),
    it(2120, "SeerCodingSysCurr", ab=3),
    it(2130, "SeerCodingSysOrig", ab=3),
    it(2140, "CocCodingSysCurr", ab=3),
    it(2150, "CocCodingSysOrig", ab=3),
    it(2170, "VendorName", ab=3),
    it(2180, "SeerTypeFollowUp", ab=3),
    it(2190, "SeerRecordNumber", ab=3),
    it(2200, "DiagnosticProc7387", ab=3),
    it(2085, "DateCaseInitiated", ab=3),
    it(2090, "DateCaseCompleted", ab=3),
    it(2092, "DateCaseComplCoc", ab=3),
    it(2100, "DateCaseLastChanged", ab=3),
    it(2110, "DateCaseRptExported", ab=3),
    it(2111, "dtCaseRptRcvd", ab=3),
    it(2112, "DateCaseRptLoaded", ab=3),
    it(2113, "DtTumorRecAvail", med=2, ab=3),
    it(1750, "DateLastContact", pat=P1, ab=1),
    it(1760, "VITALSTATUS", pat=P1, ab=1),
    it(1770, "CancerStatus", med=2, ab=3),
    it(1780, "QualityOfSurvival", pat=P2, ab=3),
    it(1790, "FollowUpSource", pat=P2, ab=3),
    it(1800, "NextFollowUpSource", pat=P2, ab=3),
    it(1810, "CurrCity", pat=P2, ab=3),
    it(1820, "CurrState", pat=P2, ab=3, **T("Statetab")),
    it(1830, "CurrPostalCode", pat=P2, ab=3),
    it(1840, "CurrCounty", pat=P2, ab=3, UnknownValues="999", **COUNTY),
    it(1850, "FupUnusual", med=1, ab=3),
    it(1860, "RecurrenceDate1st", med=2, ab=3),
    it(1880, "RecurrenceType1st", med=2, ab=3),
    it(1910, "DTHCAUSE", pat=P1, ab=1),
    it(1920, "ICDRevisionNumber", pat=P2, ab=3),
    it(1930, "Autopsy", pat=P2, ab=3),
    it(1940, "DthPlace", pat=P2, ab=3, UnknownValues="999", Prompting="F", EntryCheck="F",
       LookupSpec="SPECIALGENERIC(place_deathtab)"),
    it(1791, "FollowUpSrcCentral", pat=P2, ab=3),
    it(1755, "DateOfDeathCanada", pat=P2, ab=3),
]

# Registry items in the state/requestor area, packed from column 1447 up to the project ids.
STATE = [
    it(9100, "AbsRefID", ab=1, Length=10, Title="Abstract Reference ID", Justification="Y", IsProtected=-1),
    it(212, "EDITORINIT", med=1, ab=1, Length=3, Title="Editor Initials", IsProtected=-1),
    it(91, "DtCDTherapy", med=2, ab=2, Length=8, Title="Date of Cancer-Directed Therapy", Date=True),
    it(159, "ChartNoHosp", ab=2, Length=11, Title="Chart Number--Hospital"),
    it(203, "ChartNoLocal", ab=2, Length=11, Title="Chart Number--Local"),
    it(9140, "DatePtUpdated", pat=P2, Length=8, Title="Date Patient Updated", Date=True),
    it(9150, "DateTumUpdated", med=2, Length=8, Title="Date Tumor Updated", Date=True),
    it(9160, "DateFacUpdated", ab=3, Length=8, Title="Date Facility Updated", Date=True),
]

# Confidential items, packed from column 1947.
CONFIDENTIAL = [
    it(2230, "LastName", pat=P1, ab=1),
    it(2240, "FirstName", pat=P1, ab=1),
    it(2250, "MiddleName", pat=P1, ab=1),
    it(2260, "NamePrefix", pat=P2, ab=3),
    it(2270, "NameSuffix", pat=P2, ab=3),
    it(2280, "NameAlias", pat=P2, ab=3),
    it(2390, "NameMaiden", pat=P2, ab=3),
    it(2290, "NameSpouseParent", pat=P2, ab=3),
    it(2300, "MedicalRecordNumber", ab=3),
    it(2310, "MilitaryRecNoSuffix", ab=3),
    it(2320, "SOCSEC", pat=P1, ab=1, UnknownValues="999999999"),
    it(2330, "DxAddrNoStreet", med=2, ab=3),
    it(2335, "DxAddrSupplementl", med=2, ab=3),
    it(2350, "CurrAddrNoStreet", pat=P2, ab=3),
    it(2355, "CurrAddrSupplementl", pat=P2, ab=3),
    it(2360, "Telephone", pat=P2, ab=3),
    it(2380, "DCStateFileNum", pat=P2, ab=3),
    it(2394, "FollowUpContactName", pat=P2, ab=3),
    it(2392, "FollowUpContactNoSt", pat=P2, ab=3),
    it(2393, "FollowUpContactSuppl", pat=P2, ab=3),
    it(1842, "FollowUpContactCity", pat=P2, ab=3),
    it(1844, "FollowUpContactState", pat=P2, ab=3),
    it(1846, "FollowUpContactZip", pat=P2, ab=3),
    it(2352, "Latitude", med=2, ab=3),
    it(2354, "Longitude", med=2, ab=3),
    it(310, "TextUsualOccupation", pat=P2, ab=3),
    it(320, "TextUsualIndustry", pat=P2, ab=3),
    it(2440, "FollowingRegistry", ab=3),
    it(2410, "HosRefFrom", ab=2, Justification="Y"),
    it(2420, "HosRefTo", ab=2, Justification="Y"),
    it(2460, "PhysManaging", ab=2, Prompting="P", EntryCheck="S", LookupSpec="DOCTORQUERY(DoctorQuery)"),
    it(2470, "PhysFollowUp", ab=2, Prompting="P", EntryCheck="S", LookupSpec="DOCTORQUERY(DoctorQuery)"),
    it(2480, "PhysPrimarySurg", ab=2, Prompting="P", EntryCheck="S", LookupSpec="DOCTORQUERY(DoctorQuery)"),
    it(2490, "Physician3", ab=2, Prompting="P", EntryCheck="S", LookupSpec="DOCTORQUERY(DoctorQuery)"),
    it(2500, "Physician4", ab=2, Prompting="P", EntryCheck="S", LookupSpec="DOCTORQUERY(DoctorQuery)"),
]

# Long-text items: first in dictionary order, placed after the confidential part.
TEXTS = [
    it(2520, "TextDxProcPE"), it(2530, "TextDxProcXRayScan"), it(2540, "TextDxProcScopes"),
    it(2550, "TextDxProcLabTests"), it(2560, "TextDxProcOp"), it(2570, "TextDxProcPath"),
    it(2580, "TextPrimarySiteTitle"), it(2590, "TextHistologyTitle"), it(2600, "TextStaging"),
    it(2610, "RxTextSurgery"), it(2620, "RxTextRadiation"), it(2630, "RxTextRadiationOther"),
    it(2640, "RxTextChemo"), it(2650, "RxTextHormone"), it(2660, "RxTextBrm"), it(2670, "RxTextOther"),
    it(2680, "TextRemarks"), it(2690, "TextPlaceOfDiagnosis"),
    it(9999, "LocalUseText", Length=1000, Title="Local-use Text"),
]

# Columns without a record position that still need a dictionary row.
UNPOSITIONED = [
    it(9110, "MedRefID", med=1, ab=1, Title="Tumor Reference ID", IsProtected=-1, Prompting="K", EntryCheck="K"),
    it(9120, "Status1", pat=P1, ab=1, Title="Abstract Status", Prompting="K", EntryCheck="K"),
    it(9130, "NAMEX", pat=P1, ab=1, Title="Name Key", Prompting="K", EntryCheck="K"),
]

COLUMNS = ["EntrySequence", "NAACCR_Item_No", "ItemName", "FieldName", "Description", "ColumnStart",
           "FieldLength", "Justification", "Prompting", "promptingvalue", "PatGrid", "PatTable", "MedGrid",
           "MedTable", "QndAbsTable", "EntryCheck", "LookupSpec", "IsProtected", "UnknownValues", "ParentItem"]


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../../shared/data/naaccr-12-layout.csv")
    naaccr = {int(r["item"]): r for r in csv.DictReader(open(src, newline=""))}

    def row(entry, start, text=False, positioned=True):
        n = entry["item"]
        src_row = naaccr.get(n)
        length = entry.get("Length") or (int(src_row["length"]) if src_row else 0)
        if not positioned:
            length, start = 0, 0
        title = entry.get("Title") or (src_row["title"] if src_row else entry["name"])
        is_date = entry.get("Date") or (src_row is not None and length == 8 and "date" in src_row["name"].lower()
                                       and "flag" not in src_row["name"].lower())
        if "Justification" in entry:
            just = entry["Justification"]
        elif is_date:
            just = "D"
        elif src_row and src_row["align"] == "right" and src_row["pad"] == "0":
            just = "Y"
        elif src_row and src_row["align"] == "right":
            just = "R"
        else:
            just = "S"
        # Dates and zero-padded codes are numeric ("N"): shown in the field grids, and their
        # unknown value is never the text "Unknown".
        prompting = "X" if text else entry.get("Prompting", "N" if just in ("D", "Y") else "S")
        check = "X" if text else entry.get("EntryCheck", "S")
        return {
            "NAACCR_Item_No": n,
            "ItemName": src_row["name"] if src_row else "",
            "FieldName": entry["name"],
            "Description": title,
            "ColumnStart": start,
            "FieldLength": length,
            "Justification": just,
            "Prompting": prompting,
            "promptingvalue": entry.get("promptingvalue", ""),
            "PatGrid": -1 if entry["pat"] else 0,
            "PatTable": entry["pat"],
            "MedGrid": -1 if entry["med"] else 0,
            "MedTable": entry["med"],
            "QndAbsTable": entry["ab"],
            "EntryCheck": check,
            "LookupSpec": entry.get("LookupSpec", ""),
            "IsProtected": entry.get("IsProtected", 0),
            "UnknownValues": entry.get("UnknownValues", ""),
            "ParentItem": (src_row["parent"] if src_row else ""),
        }

    positioned = []
    for start, entry in HEADER:
        positioned.append(row(entry, start))
    col = INCIDENCE_FIRST
    for entry in INCIDENCE:
        r = row(entry, col)
        positioned.append(r)
        col += r["FieldLength"]
    assert col - 1 <= INCIDENCE_LAST, f"incidence items end at {col - 1}"
    col = STATE_FIRST
    for entry in STATE:
        r = row(entry, col)
        positioned.append(r)
        col += r["FieldLength"]
    assert col <= PROJECT_IDS_START, f"state items end at {col - 1}"
    col = CONF_FIRST
    for entry in CONFIDENTIAL:
        r = row(entry, col)
        positioned.append(r)
        col += r["FieldLength"]
    assert col - 1 <= RECORD_LENGTH_C, f"confidential items end at {col - 1}"
    col = RECORD_LENGTH_C + 1
    texts = []
    for entry in TEXTS:
        r = row(entry, col, text=True)
        texts.append(r)
        col += r["FieldLength"]
    record_length_a = col - 1

    rows = texts + sorted(positioned, key=lambda r: r["ColumnStart"]) + [
        row(s, 0, positioned=False) for s in UNPOSITIONED]
    present = {r["NAACCR_Item_No"] for r in rows}
    for i, r in enumerate(rows, 1):
        r["EntrySequence"] = i
        if r["ParentItem"] and int(r["ParentItem"]) not in present:
            r["ParentItem"] = ""  # the parent item is not part of this layout

    with open(os.path.join(HERE, "layout.csv"), "w", newline="") as f:
        f.write("# Record layout of the registry. Item numbers, NAACCR names, lengths and titles: the public "
                "NAACCR standard, version 12 items list; arrangement and field names: the registry's own. "
                "Generated by make_layout.py.\n")
        w = csv.DictWriter(f, fieldnames=COLUMNS, lineterminator="\n")
        w.writeheader()
        w.writerows(rows)

    settings = [
        ("DictionaryTable", "NAACCRLayout"),
        ("Version", "A"),
        ("VersionStart", VERSION_START),
        ("RecordTypeStart", 1),
        ("ProjectIDsStart", PROJECT_IDS_START),
        ("RecordLengthA", record_length_a),
        ("RecordLengthC", RECORD_LENGTH_C),
        ("RecordLengthI", RECORD_LENGTH_I),
        ("TumorTableCount", 2),
        ("AbstractTableCount", 3),
        ("EditsLayout", "Quendle Record A"),
        ("AltEditsLayout", "Quendle Record C"),
        ("EditsMetafile", "QuendleDemo.rmf"),
    ]
    with open(os.path.join(HERE, "layout-settings.csv"), "w", newline="") as f:
        f.write("# Layout-wide values of the record layout in layout.csv. Generated by make_layout.py.\n")
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["Name", "Value"])
        w.writerows(settings)
    print(f"{len(rows)} items; I {RECORD_LENGTH_I}, C {RECORD_LENGTH_C}, A {record_length_a}")


if __name__ == "__main__":
    main()
