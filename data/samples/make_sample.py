#!/usr/bin/env python3
"""Writes naaccr-abstracts-50.txt, the sample file of 50 abstracts.

Made-up patients reported by the registry's five delivered facilities, in the delivered record
layout (../layout/layout.csv and layout-settings.csv): type A records, each followed by CR LF.
The abstracts are arranged so that an import into a new registry shows the common road (most
become new cases or join a case already in the file) and a few abstracts of each reason for
which an import leaves one pending; README.md says what an import shows.

    python3 make_sample.py
"""
import csv
import os
from datetime import date

HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUT = os.path.join(HERE, "..", "layout")

# Facilities of the delivered linkage rules (tblReportingHospitals).
MEDICAL_CENTER, CANCER_INSTITUTE, COUNTY_GENERAL, UNIVERSITY, PATHOLOGY = (
    "0000000101", "0000000102", "0000000201", "0000000301", "0000000302")
ABSTRACTORS = {MEDICAL_CENTER: "RMC", CANCER_INSTITUTE: "RCI", COUNTY_GENERAL: "CGH", UNIVERSITY: "UNH",
               PATHOLOGY: "UPL"}

# Patients: name, sex, birth date, social security number, race, county, city, postal code.
PATIENTS = {}


def patient(key, last, first, middle, sex, birth, ssn, county="033", city="SEATTLE", postal="98101",
            race="01", vital="1", last_contact="20100315"):
    PATIENTS[key] = dict(LastName=last, FirstName=first, MiddleName=middle, SEX=sex, BIRTHDATE=birth,
                         SOCSEC=ssn, RACE1=race, HISPANIC="0", VITALSTATUS=vital, DateLastContact=last_contact,
                         DxCounty=county, DxCity=city, DxPostalCode=postal, DxState="WA")


# Tumours: primary site, histology, behaviour, laterality, grade, diagnosis date.
BREAST = dict(PSite="C504", HistTypeICDO3="8500", BehaviorICDO3="3", Laterality="1", Grade="2")
BREAST_LEFT = dict(BREAST, Laterality="2")
LUNG = dict(PSite="C341", HistTypeICDO3="8070", BehaviorICDO3="3", Laterality="1", Grade="3")
COLON = dict(PSite="C187", HistTypeICDO3="8140", BehaviorICDO3="3", Laterality="0", Grade="2")
PROSTATE = dict(PSite="C619", HistTypeICDO3="8140", BehaviorICDO3="3", Laterality="0", Grade="2")
BLADDER = dict(PSite="C679", HistTypeICDO3="8120", BehaviorICDO3="3", Laterality="0", Grade="3")
THYROID = dict(PSite="C739", HistTypeICDO3="8260", BehaviorICDO3="3", Laterality="0", Grade="1")
KIDNEY = dict(PSite="C649", HistTypeICDO3="8312", BehaviorICDO3="3", Laterality="2", Grade="2")

ABSTRACTS = []


def abstract(key, facility, tumor, dx, seq="00", **overrides):
    """One abstract of patient key from facility: the tumour, its diagnosis date (yyyymmdd), the
    facility's sequence number; overrides change patient or tumour items of this abstract only."""
    values = dict(PATIENTS[key])
    values.update(tumor)
    values.update(DxDate=dx, Date1stCont=dx, SeqNumHosp=seq, RepHosp=facility, REGISTRYID=facility,
                  ABSTRACTOR=ABSTRACTORS[facility], DxConf="1", TypeRepSrc="1", ClassCase="1")
    values.update(overrides)
    ABSTRACTS.append(values)


# --- Patients ---------------------------------------------------------------------------------
patient("adams", "ADAMS", "MARGARET", "L", "2", "19460312", "531204471")
patient("baker", "BAKER", "THOMAS", "J", "1", "19380822", "532118804", county="053", city="TACOMA", postal="98402")
patient("carter", "CARTER", "HELEN", "M", "2", "19520107", "533902215")
patient("dixon", "DIXON", "ROBERT", "A", "1", "19441130", "534571136", county="061", city="EVERETT", postal="98201")
patient("evans", "EVANS", "SUSAN", "K", "2", "19590419", "535660927")
patient("foster", "FOSTER", "GEORGE", "W", "1", "19350605", "536210348", county="063", city="SPOKANE", postal="99201")
patient("garner", "GARNER", "LINDA", "R", "2", "19480923", "537881519")
patient("hughes", "HUGHES", "PAUL", "D", "1", "19510214", "538340760", county="011", city="VANCOUVER", postal="98660")
patient("irwin", "IRWIN", "CAROL", "E", "2", "19620728", "539127781")
patient("jensen", "JENSEN", "ERIK", "N", "1", "19400311", "540993402", county="053", city="TACOMA", postal="98402")
patient("keller", "KELLER", "DONNA", "S", "2", "19570802", "541446623")
patient("lawson", "LAWSON", "FRANK", "B", "1", "19361017", "542781044", county="063", city="SPOKANE", postal="99201")
patient("meyer", "MEYER", "JOAN", "P", "2", "19491225", "543220665")
patient("nolan", "NOLAN", "WALTER", "G", "1", "19430509", "544617186", county="061", city="EVERETT", postal="98201")
patient("owens", "OWENS", "RUTH", "C", "2", "19550616", "545903307")
patient("price", "PRICE", "HAROLD", "T", "1", "19390127", "546358828", county="011", city="VANCOUVER", postal="98660")
patient("quinn", "QUINN", "ALICE", "V", "2", "19600903", "547772149")
patient("reyes", "REYES", "DANIEL", "F", "1", "19470418", "548115660", race="01", county="077", city="YAKIMA",
        postal="98901")
patient("stone", "STONE", "BEATRICE", "H", "2", "19330721", "549664281")
patient("turner", "TURNER", "KENNETH", "O", "1", "19500830", "550229902", county="053", city="TACOMA", postal="98402")
patient("upton", "UPTON", "GLORIA", "I", "2", "19581111", "551876523")
patient("vance", "VANCE", "RAYMOND", "U", "1", "19420204", "552341144", county="061", city="EVERETT", postal="98201")
patient("walsh", "WALSH", "IRENE", "Y", "2", "19451019", "553908765")
patient("young", "YOUNG", "ARTHUR", "Q", "1", "19370314", "554452386", county="063", city="SPOKANE", postal="99201")
patient("zeller", "ZELLER", "NORMA", "X", "2", "19530527", "555117007")
patient("moss", "MOSS", "EDWARD", "Z", "1", "19460906", "556683628", county="011", city="VANCOUVER", postal="98660")
patient("hale", "HALE", "VIRGINIA", "A", "2", "19410113", "557240249")
patient("lowe", "LOWE", "CHARLES", "B", "1", "19490722", "558905860")
patient("nash", "NASH", "EDITH", "C", "2", "19560301", "559330481")
patient("ross", "ROSS", "HENRY", "D", "1", "19440818", "560771102")

# --- Abstracts, in the order the file gives them ------------------------------------------------
# New cases: one abstract each.
abstract("adams", MEDICAL_CENTER, BREAST, "20080311")
abstract("baker", MEDICAL_CENTER, PROSTATE, "20080502")
abstract("carter", CANCER_INSTITUTE, COLON, "20071120")
abstract("dixon", COUNTY_GENERAL, LUNG, "20080129")
abstract("evans", UNIVERSITY, THYROID, "20080614")
abstract("foster", COUNTY_GENERAL, BLADDER, "20070905")
abstract("garner", MEDICAL_CENTER, BREAST_LEFT, "20080723")
abstract("hughes", UNIVERSITY, KIDNEY, "20080407")
abstract("irwin", CANCER_INSTITUTE, BREAST, "20080115")
abstract("jensen", MEDICAL_CENTER, LUNG, "20071003")
abstract("keller", COUNTY_GENERAL, COLON, "20080818")
abstract("lawson", UNIVERSITY, PROSTATE, "20080226")
abstract("meyer", MEDICAL_CENTER, THYROID, "20080509")
abstract("nolan", CANCER_INSTITUTE, BLADDER, "20071214")

# The same tumour reported by a second facility: the second abstract joins the case.
for key, first, second, tumor, dx in (
        ("owens", MEDICAL_CENTER, PATHOLOGY, BREAST, "20080304"),
        ("price", COUNTY_GENERAL, UNIVERSITY, LUNG, "20080117"),
        ("quinn", CANCER_INSTITUTE, MEDICAL_CENTER, COLON, "20080625"),
        ("reyes", UNIVERSITY, PATHOLOGY, PROSTATE, "20071109"),
        ("stone", MEDICAL_CENTER, COUNTY_GENERAL, BREAST_LEFT, "20080212"),
        ("turner", CANCER_INSTITUTE, UNIVERSITY, BLADDER, "20080430"),
        ("upton", COUNTY_GENERAL, MEDICAL_CENTER, THYROID, "20080819")):
    abstract(key, first, tumor, dx)
    abstract(key, second, tumor, dx)

# A second primary at another site, reported by another facility: a new tumour of the case.
abstract("vance", MEDICAL_CENTER, PROSTATE, "20060410")
abstract("vance", UNIVERSITY, LUNG, "20080922")
abstract("zeller", CANCER_INSTITUTE, BREAST, "20050718")
abstract("zeller", COUNTY_GENERAL, COLON, "20081103")
abstract("moss", COUNTY_GENERAL, BLADDER, "20070216")
abstract("moss", MEDICAL_CENTER, KIDNEY, "20080805")

# Pending, sequence number of a new patient: the facility counts an earlier primary that the
# registry has not been told of.
abstract("hale", UNIVERSITY, COLON, "20080514", seq="02")
abstract("lowe", CANCER_INSTITUTE, LUNG, "20080909", seq="02")

# Pending, patient linkage: like a patient on file, yet not surely the same person.
abstract("baker", UNIVERSITY, PROSTATE, "20080502", FirstName="TOM", SOCSEC="", MiddleName="")
abstract("ross", COUNTY_GENERAL, BLADDER, "20080711")
abstract("ross", UNIVERSITY, BLADDER, "20080711", FirstName="HANK", SOCSEC="", MiddleName="")

# Pending, tumour linkage: the same site and histology diagnosed far apart; a registrar decides.
abstract("carter", MEDICAL_CENTER, COLON, "20090930")
abstract("keller", UNIVERSITY, COLON, "20091007")

# Pending, sequence number of a new tumour: the facility's number does not fit the case's.
abstract("dixon", UNIVERSITY, PROSTATE, "20090212", seq="03")
abstract("meyer", COUNTY_GENERAL, BREAST, "20090406", seq="03")

# Pending, data item consolidation: the facilities disagree on the patient's birth date or first
# name, which no rule settles between two abstracts.
abstract("adams", COUNTY_GENERAL, BREAST, "20080311", BIRTHDATE="19461203")
abstract("nash", MEDICAL_CENTER, THYROID, "20080325")
abstract("nash", UNIVERSITY, THYROID, "20080325", FirstName="EDYTHE")

# Pending, edits: the second facility does not state the sex, which the case knows.
abstract("walsh", MEDICAL_CENTER, BREAST, "20080620")
abstract("walsh", PATHOLOGY, BREAST, "20080620", SEX="9")
abstract("young", COUNTY_GENERAL, LUNG, "20080115")
abstract("young", PATHOLOGY, LUNG, "20080115", SEX="9")


# --- Writing -----------------------------------------------------------------------------------
def read_layout():
    with open(os.path.join(LAYOUT, "layout.csv"), newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    with open(os.path.join(LAYOUT, "layout-settings.csv"), newline="") as f:
        settings = {r["Name"]: r["Value"] for r in csv.DictReader(line for line in f if not line.startswith("#"))}
    return {r["FieldName"].upper(): r for r in rows}, settings


def field_text(value, length, justification):
    if value == "":
        return " " * length
    if justification == "D":  # stored yyyymmdd, written mmddyyyy
        value = value[4:6] + value[6:8] + value[0:4]
    elif justification == "Y":
        value = value.rjust(length, "0")
    elif justification == "Z":
        value = value.ljust(length, "0")
    elif justification == "R":
        value = value.rjust(length)
    return value[:length].ljust(length)


def age_at(birth, dx):
    b = date(int(birth[:4]), int(birth[4:6]), int(birth[6:]))
    d = date(int(dx[:4]), int(dx[4:6]), int(dx[6:]))
    return str(d.year - b.year - ((d.month, d.day) < (b.month, b.day)))


def main():
    fields, settings = read_layout()
    length = int(settings["RecordLengthA"])
    out = []
    for number, values in enumerate(ABSTRACTS, start=1):
        values = dict(values, RECTYPE="A", NAACCRRecVer=settings["Version"], REGTYPE="1", AbsRefID=str(number),
                      AgeDx=age_at(values["BIRTHDATE"], values["DxDate"]),
                      TextRemarks="Sample abstract %d, made up for trying Quendle." % number)
        record = [" "] * length
        for name, value in values.items():
            f = fields[name.upper()]
            start, width = int(f["ColumnStart"]), int(f["FieldLength"])
            record[start - 1:start - 1 + width] = field_text(value, width, f["Justification"])
        out.append("".join(record))
    with open(os.path.join(HERE, "naaccr-abstracts-50.txt"), "wb") as f:
        for r in out:
            f.write(r.encode("cp1252") + b"\r\n")
    print(len(out), "abstracts of", len(PATIENTS), "patients")


if __name__ == "__main__":
    main()
