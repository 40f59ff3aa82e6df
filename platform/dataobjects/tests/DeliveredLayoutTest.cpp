// Consistency of the delivered record layout (data/layout/layout.csv and layout-settings.csv).

#include "platform/dataobjects/CaseTables.h"
#include "platform/dataobjects/LayoutCheck.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "testsupport/SourcePath.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quendle::dataobjects;

namespace {

// All reads in this file go through this directory in the source tree, so the checks run against
// the layout as shipped.
QString layoutDir()
{
    return quendle::testsupport::sourcePath(QStringLiteral("data/layout"));
}

// Keeps the raw rows and settings next to the loaded dictionary. checkLayout needs the rows, while
// the other tests ask the dictionary.
struct Delivered {
    std::vector<LayoutRow> rows;
    LayoutSettings settings;
    NAACCRInfo info;
};

const Delivered& delivered()
{
    // Function-local static: both CSVs are read and the dictionary loaded once, on first use, and
    // every test then shares that one object. If reading throws, the error surfaces in the first
    // test to ask, and the next call tries the initialisation again.
    static const Delivered d = [] {
        Delivered x;
        x.rows = readLayoutCsv(layoutDir() + QStringLiteral("/layout.csv"));
        x.settings = readLayoutSettingsCsv(layoutDir() + QStringLiteral("/layout-settings.csv"));
        x.info = NAACCRInfo::load(x.rows, x.settings);
        return x;
    }();
    return d;
}

// Shortcut used by every test that needs only the loaded dictionary.
const NAACCRInfo& info() { return delivered().info; }

} // namespace

TEST(DeliveredLayout, PassesTheStructuralChecks)
{
    // Comparing the joined problem list with "" makes a failure print every problem found, each on
    // its own line.
    EXPECT_EQ(checkLayout(delivered().rows, delivered().settings).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_LE(info().FieldCount(), NAACCRInfo::MaxFields);
    // The lower bound catches a layout file that loads without error but holds only a few fields.
    EXPECT_GT(info().FieldCount(), 100);
}

TEST(DeliveredLayout, KeepsTheFixedPoints)
{
    const NAACCRInfo& d = info();
    EXPECT_EQ(d.Version(), "A");
    EXPECT_EQ(d.RecordTypeStart(), 1);
    EXPECT_EQ(d.VersionStart(), 19);
    EXPECT_EQ(d.TumorTableCount(), 2);
    EXPECT_EQ(d.AbstractTableCount(), 3);
    EXPECT_LE(d.RecordLengthA(), NAACCRInfo::MaxRecordLength);
    EXPECT_GE(d.RecordLengthI(), 1946); // the state/requestor area ends the type I record
    EXPECT_EQ(d.RecordLength(1), d.RecordLengthA());
    EXPECT_EQ(d.RecordLength(2), d.RecordLengthC());
    EXPECT_EQ(d.RecordLength(3), d.RecordLengthI());

    // RECTYPE and NAACCRRecVer must each be one character at the layout-wide columns. The value
    // read at RecordTypeStart or VersionStart is then the field itself.
    const int rectype = d.IndexOfField("RECTYPE");
    EXPECT_EQ(d.ItemNumber(rectype), 10);
    EXPECT_EQ(d.FieldStart(rectype), d.RecordTypeStart());
    EXPECT_EQ(d.FieldLength(rectype), 1);
    const int version = d.IndexOfField("NAACCRRecVer");
    EXPECT_EQ(d.ItemNumber(version), 50);
    EXPECT_EQ(d.FieldStart(version), d.VersionStart());
    EXPECT_EQ(d.FieldLength(version), 1);

    // Special patient records hold the patient identifier in columns 2-9: no patient item there.
    for (int i = 1; i <= d.FieldCount(); ++i)
        if (d.IsPatientField(i) && d.IsPositioned(i)) {
            // Column 1 holds the special type letter and columns 2 to 9 the patient number, so any
            // patient field starting at 9 or before would be overwritten.
            EXPECT_GT(d.FieldStart(i), 9) << d.FieldName(i).toStdString();
        }

    // Twenty project-id columns inside the state/requestor area, clear of every field.
    const int p = d.ProjectIDsStart();
    // The block p..p+19 is twenty columns and must lie inside the state/requestor area,
    // 1447..1946.
    EXPECT_GE(p, 1447);
    EXPECT_LE(p + 19, 1946);
    for (int i = 1; i <= d.FieldCount(); ++i) {
        if (!d.IsPositioned(i))
            continue;
        // The end column is inclusive: start 100 with length 5 gives end 104.
        const int end = d.FieldStart(i) + d.FieldLength(i) - 1;
        // Clear means ending before p or starting after p+19. A field that straddles either edge,
        // or covers the whole block, fails both tests.
        EXPECT_TRUE(end < p || d.FieldStart(i) > p + 19) << d.FieldName(i).toStdString();
    }
}

TEST(DeliveredLayout, FieldsFitTheRecordKindTheyStartIn)
{
    const NAACCRInfo& d = info();
    for (int i = 1; i <= d.FieldCount(); ++i) {
        if (!d.IsPositioned(i))
            continue;
        const int start = d.FieldStart(i), end = start + d.FieldLength(i) - 1;
        const std::string name = d.FieldName(i).toStdString();
        if (start <= d.RecordLengthI()) {
            EXPECT_LE(end, d.RecordLengthI()) << name;
        } else if (start <= d.RecordLengthC()) {
            EXPECT_LE(end, d.RecordLengthC()) << name;
        }
        EXPECT_LE(end, d.RecordLengthA()) << name;
        // Registry items (above 9000) lie in the state/requestor area, NAACCR items outside it
        // except the registry's own numbers 91, 159, 203 and 212.
        static const QList<int> localNumbers = {91, 159, 203, 212};
        // The area test looks only at the start column, so a field is placed by where it begins.
        const bool inArea = start >= 1447 && start <= 1946;
        // Registry items above 9000 that are not long texts must start in the area. Every other
        // item, long texts above 9000 included, must start outside it unless its number is in
        // localNumbers.
        if (d.ItemNumber(i) > 9000 && !d.IsTextField(i)) {
            EXPECT_TRUE(inArea) << name;
        } else if (!localNumbers.contains(d.ItemNumber(i))) {
            EXPECT_FALSE(inArea) << name;
        }
        // Items the edits engine sees lie within its 6000-character record.
        if (!d.IsTextField(i)) {
            // Long texts are exempt. Every other field must end by column 6000.
            EXPECT_LE(end, 6000) << name;
        }
        if (d.IsDate(i)) {
            // A date holds yyyymmdd, so exactly 8 characters.
            EXPECT_EQ(d.FieldLength(i), 8) << name;
            // Numeric: shown in the grids, and consolidation's unknown value for it is not "Unknown".
            EXPECT_EQ(d.PromptKind(i), "N") << name;
        }
        // Every positioned item but long texts and physicians is shown in the field grids.
        if (!d.IsTextField(i) && d.PromptKind(i) != "P") {
            // These six prompt kinds are the ones the field grids accept. Long texts and physician
            // fields ("P") are checked elsewhere.
            EXPECT_TRUE(QStringList({"S", "T", "N", "#", "M", "F"}).contains(d.PromptKind(i))) << name;
        }
    }
}

TEST(DeliveredLayout, LongTextItemsComeFirst)
{
    const NAACCRInfo& d = info();
    // The 19 long texts in index order: 2520..2690 in steps of 10, then 9999.
    const QList<int> expected = {2520, 2530, 2540, 2550, 2560, 2570, 2580, 2590, 2600, 2610,
                                 2620, 2630, 2640, 2650, 2660, 2670, 2680, 2690, 9999};
    ASSERT_EQ(d.TextFieldCount(), expected.size());
    for (int j = 1; j <= d.TextFieldCount(); ++j) {
        // TextFieldIndex(j) == j shows that the long texts occupy indexes 1..TextFieldCount, ahead
        // of every other field.
        EXPECT_EQ(d.TextFieldIndex(j), j);
        EXPECT_EQ(d.TextFieldItem(j), expected[j - 1]);
        EXPECT_EQ(d.PromptKind(j), "X");
        EXPECT_EQ(d.EntryCheck(j), "X");
        // Long texts belong to no abstract table, since they are not stored as abstract columns
        // here.
        EXPECT_EQ(d.AbstractTableNumber(j), 0);
    }
    EXPECT_EQ(d.FieldTitle(d.IndexOfItem(9999)), "Local-use Text");
    // Field 1, the first long text, starts past the end of type C, so long texts appear only in
    // type A records.
    EXPECT_GT(d.FieldStart(1), d.RecordLengthC());
}

// Every field name the program uses, with the tables its SQL assumes (0 = not in that kind of
// table, -1 = any table of that kind, n = that table).
struct Placement {
    // The field name as the program's SQL spells it, looked up without regard to case.
    const char* name;
    int item; // 0 when the item number is not fixed
    // The expected patient, tumour and abstract table numbers, using the 0 / -1 / n convention
    // above.
    int pat, med, abs;
};

// Runs NameIsPresentInItsTables once for each Placement below.
class PlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacementTest, NameIsPresentInItsTables)
{
    const Placement& p = GetParam();
    const NAACCRInfo& d = info();
    // IndexOfField gives 0 for an unknown name. ASSERT_GT stops the test before that 0 is used as
    // an index.
    const int i = d.IndexOfField(QString::fromLatin1(p.name));
    ASSERT_GT(i, 0) << p.name;
    // Fields such as AbsRefID have no fixed item number, so only their tables are checked.
    if (p.item) {
        EXPECT_EQ(d.ItemNumber(i), p.item) << p.name;
    }
    // A want of -1 accepts any table of that kind (have > 0). Any other want, 0 included, must
    // match exactly, so 0 asserts the field is not in that kind of table.
    auto check = [&](int want, int have, const char* kind) {
        if (want == -1) {
            EXPECT_GT(have, 0) << p.name << " " << kind;
        } else {
            EXPECT_EQ(have, want) << p.name << " " << kind;
        }
    };
    check(p.pat, d.PatientTableNumber(i), "patient table");
    check(p.med, d.TumorTableNumber(i), "tumour table");
    check(p.abs, d.AbstractTableNumber(i), "abstract table");
}

// The name generator uses each field name as the test name, so the names must stay unique and made
// only of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    DeliveredLayout, PlacementTest,
    ::testing::Values(
        Placement{"RECTYPE", 10, 0, 0, 1}, Placement{"PatientID", 20, 1, 1, 1}, Placement{"REGTYPE", 30, 0, 0, -1},
        Placement{"FINCODSYS", 35, 0, 0, -1}, Placement{"RegistryID", 40, 0, 0, -1},
        Placement{"NAACCRRecVer", 50, 0, 0, -1}, Placement{"DxState", 80, 0, 1, 3}, Placement{"DxCounty", 90, 0, 1, 1},
        Placement{"MARITAL", 150, 0, 1, 1}, Placement{"RACE1", 160, 1, 0, 1}, Placement{"HISPANIC", 190, 1, 0, 1},
        Placement{"IHSLink", 192, -1, 0, -1}, Placement{"SEX", 220, 1, 0, 1}, Placement{"AgeDx", 230, 0, 1, 1},
        Placement{"BIRTHDATE", 240, 1, 0, 1}, Placement{"BPCODE", 250, -1, 0, -1}, Placement{"SeqNumCentr", 380, 0, 1, 1},
        Placement{"DxDate", 390, 0, 1, 1}, Placement{"PSite", 400, 0, 1, 1}, Placement{"HistTypeICDO2", 420, 0, 1, 1},
        Placement{"BehaviorICDO2", 430, 0, 1, 1}, Placement{"Grade", 440, 0, -1, -1}, Placement{"dxconf", 490, 0, 2, -1},
        Placement{"TypeRepSrc", 500, 0, 2, -1}, Placement{"HistTypeICDO3", 522, 0, 1, 1},
        Placement{"BehaviorICDO3", 523, 0, 1, 1}, Placement{"RepHosp", 540, 0, 0, 1}, Placement{"SeqNumHosp", 560, 0, 0, -1},
        Placement{"ABSTRACTOR", 570, 0, 0, -1}, Placement{"Date1stCont", 580, 0, 0, -1}, Placement{"ClassCase", 610, 0, 0, -1},
        Placement{"EODNodPos", 820, 0, -1, -1}, Placement{"EODNodExam", 830, 0, -1, -1},
        Placement{"DateLastContact", 1750, 1, 0, 1}, Placement{"VITALSTATUS", 1760, 1, 0, 1},
        Placement{"CurrState", 1820, -1, 0, -1}, Placement{"FupUnusual", 1850, 0, 1, 3}, Placement{"DTHCAUSE", 1910, 1, 0, 1},
        Placement{"dtCaseRptRcvd", 2111, 0, 0, 3}, Placement{"DtTumorRecAvail", 2113, 0, -1, -1},
        Placement{"LastName", 2230, 1, 0, 1}, Placement{"FirstName", 2240, 1, 0, 1}, Placement{"MiddleName", 2250, 1, 0, 1},
        Placement{"SOCSEC", 2320, 1, 0, 1}, Placement{"DCStateFileNum", 2380, -1, 0, -1}, Placement{"HosRefFrom", 2410, 0, 0, 2},
        Placement{"HosRefTo", 2420, 0, 0, 2}, Placement{"CSTumorSize", 2800, 0, -1, -1}, Placement{"CSExt", 2810, 0, -1, -1},
        Placement{"CSSizeExtEval", 2820, 0, -1, -1}, Placement{"CSLymphNodes", 2830, 0, -1, -1},
        Placement{"CSNodesEval", 2840, 0, -1, -1}, Placement{"CSMetsDx", 2850, 0, -1, -1}, Placement{"CSMetsEval", 2860, 0, -1, -1},
        Placement{"CSSSF1", 2880, 0, -1, -1}, Placement{"CSSSF6", 2930, 0, -1, -1}, Placement{"CSVer1st", 2935, 0, -1, -1},
        Placement{"CSVerLatest", 2936, 0, -1, -1}, Placement{"DerivedT", 2940, 0, -1, -1},
        Placement{"DerivedTDescrip", 2950, 0, -1, -1}, Placement{"DerivedN", 2960, 0, -1, -1},
        Placement{"DerivedNDescrip", 2970, 0, -1, -1}, Placement{"DerivedM", 2980, 0, -1, -1},
        Placement{"DerivedMDescrip", 2990, 0, -1, -1}, Placement{"DerivedStageGroup", 3000, 0, -1, -1},
        Placement{"DerivedSS1977", 3010, 0, -1, -1}, Placement{"DerivedSS2000", 3020, 0, -1, -1},
        Placement{"DerivedTNMFlag", 3030, 0, -1, -1}, Placement{"DerivedSS77Flag", 3040, 0, -1, -1},
        Placement{"DerivedSS2000Flag", 3050, 0, -1, -1}, Placement{"EDITORINIT", 212, 0, -1, -1},
        Placement{"AbsRefID", 0, 0, 0, 1}, Placement{"MedRefID", 0, 0, 1, 1}, Placement{"Status1", 0, 1, 0, 1},
        Placement{"NAMEX", 0, 1, 0, 1}, Placement{"DatePtUpdated", 0, 2, 0, 0}, Placement{"DateTumUpdated", 0, 0, 2, 0},
        Placement{"DateFacUpdated", 0, 0, 0, 3}),
    [](const ::testing::TestParamInfo<Placement>& p) { return std::string(p.param.name); });

TEST(DeliveredLayout, ItemsNamedByNumberArePresent)
{
    const NAACCRInfo& d = info();
    // Item numbers the program uses directly. Each must resolve to a field.
    QList<int> items = {20, 30, 80, 90, 91, 159, 203, 212, 250, 400, 420, 522, 1760, 1820, 1840, 1940,
                        1290, 1292, 1294, 1340, 1380, 1390, 1400, 1410, 1420, 1570, 3250, 800};
    // 2800 to 3050 in steps of 10 gives 26 numbers. Skipping 2870 leaves 25.
    for (int n = 2800; n <= 3050; n += 10)
        if (n != 2870)
            items << n;
    for (int n : items) {
        EXPECT_GT(d.IndexOfItem(n), 0) << n;
    }

    // Item 91 counts as a date, so the date rules of FieldsFitTheRecordKindTheyStartIn apply to
    // it.
    EXPECT_TRUE(d.IsDate(d.IndexOfItem(91)));
    // Item 212 and the three key fields below must be protected.
    EXPECT_TRUE(d.IsProtected(d.IndexOfItem(212)));
    for (const char* name : {"PatientID", "SeqNumCentr", "AbsRefID"})
        EXPECT_TRUE(d.IsProtected(d.IndexOfField(name))) << name;
    // Titles the program asks the edits engine for by name.
    EXPECT_EQ(d.FieldTitle(d.IndexOfItem(800)), "EOD--Extension Prost Path");
    // County lists and pick lists.
    EXPECT_EQ(d.LookupSpec(d.IndexOfItem(90)), "COUNTY");
    // Item 1840 shares the county list with item 90.
    EXPECT_EQ(d.LookupSpec(d.IndexOfItem(1840)), "COUNTY");
    // Only part of each spec is checked: a table name inside it, or the list name it starts with.
    EXPECT_TRUE(d.LookupSpec(d.IndexOfItem(250)).contains("place_birthtab"));
    EXPECT_TRUE(d.LookupSpec(d.IndexOfItem(1940)).contains("place_deathtab"));
    EXPECT_TRUE(d.LookupSpec(d.IndexOfItem(400)).startsWith("PRIMARYSITE"));
    EXPECT_TRUE(d.LookupSpec(d.IndexOfItem(420)).startsWith("HISTOLOGY2"));
    EXPECT_TRUE(d.LookupSpec(d.IndexOfItem(522)).startsWith("HISTOLOGY3"));
    // Physician fields: prompt kind "P" in an abstract table.
    for (int n : {2460, 2470, 2480, 2490, 2500}) {
        // Each physician item must have prompt kind "P" and sit in an abstract table.
        EXPECT_EQ(d.PromptKind(d.IndexOfItem(n)), "P") << n;
        EXPECT_GT(d.AbstractTableNumber(d.IndexOfItem(n)), 0) << n;
    }
}

TEST(DeliveredLayout, ValidationTablesAreNamedForTFields)
{
    const NAACCRInfo& d = info();
    // Collects the prompting values of every "T" field, uppercased, so the names below match
    // whatever case the layout uses.
    QStringList tables;
    for (int i = 1; i <= d.FieldCount(); ++i) {
        if (d.PromptKind(i) == "T") {
            // A "T" field with an empty prompting value would name no validation table.
            EXPECT_FALSE(d.PromptingValue(i).isEmpty()) << d.FieldName(i).toStdString();
            tables << d.PromptingValue(i).toUpper();
        }
    }
    // Each of these tables must be named by at least one "T" field.
    for (const char* t : {"SEXTAB", "RACE1TAB", "SPANORGTAB", "BEHAVIORTAB", "TYPEREPSRCTAB", "DXCONFTAB", "HOSPCODES"})
        EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;
}

TEST(DeliveredLayout, SearchHasPatientOutputColumns)
{
    // The search's output-column candidates: patient items numbered below 9999, item 20 excepted.
    const NAACCRInfo& d = info();
    // Counts the patient fields numbered below 9999, leaving out item 20, the same rule the search
    // uses for output columns.
    int candidates = 0;
    for (int i = 1; i <= d.FieldCount(); ++i)
        if (d.PatientTableNumber(i) > 0 && d.ItemNumber(i) < 9999 && d.ItemNumber(i) != 20)
            ++candidates;
    // More than 10 candidates must remain.
    EXPECT_GT(candidates, 10);
}

TEST(DeliveredLayout, CaseTablesHoldEveryFieldOnceAndStayNarrow)
{
    const NAACCRInfo& d = info();
    // caseTableFields yields the seven tables in a fixed order: two patient tables, two tumour
    // tables, three abstract tables.
    const auto tables = caseTableFields(d);
    ASSERT_EQ(tables.size(), 7u);
    QStringList names;
    for (const auto& t : tables)
        names << t.table;
    EXPECT_EQ(names, (QStringList{"PATIENTS", "PATIENTS_2", "MEDICALSUM", "MEDICALSUM_2", "ABSTRACTS", "ABSTRACTS_2",
                                  "ABSTRACTS_3"}));
    int patient = 0, tumor = 0, abstract = 0;
    for (const auto& t : tables) {
        // Each table stays under 400 columns and holds at least one.
        EXPECT_LT(t.fieldIndexes.size(), 400u) << t.table.toStdString(); // far below the engines' column limits
        EXPECT_FALSE(t.fieldIndexes.empty()) << t.table.toStdString();
        (t.kind == RecordKind::Patient ? patient : t.kind == RecordKind::Tumor ? tumor : abstract) +=
            static_cast<int>(t.fieldIndexes.size());
    }
    int expectPatient = 0, expectTumor = 0, expectAbstract = 0;
    // A bool adds 0 or 1. The totals count the fields flagged for each kind, and the sums over the
    // tables must equal them.
    for (int i = 1; i <= d.FieldCount(); ++i) {
        expectPatient += d.IsPatientField(i);
        expectTumor += d.IsTumorField(i);
        expectAbstract += d.IsAbstractField(i);
    }
    EXPECT_EQ(patient, expectPatient);
    EXPECT_EQ(tumor, expectTumor);
    EXPECT_EQ(abstract, expectAbstract);
    // The tumour tables are keyed by MedRefID.
    EXPECT_EQ(caseTableKey(RecordKind::Tumor), "MedRefID");
}

TEST(DeliveredLayout, NamesUsedUnqualifiedInJoinsAreInOneJoinedTable)
{
    // Joined patient and tumour tables name these columns without a table.
    const NAACCRInfo& d = info();
    // Lower-case spellings work because IndexOfField ignores case.
    for (const char* name : {"agedx", "sex", "race1", "dxcounty", "typerepsrc", "behavioricdo2", "behavioricdo3",
                             "psite", "dxdate", "hispanic", "dxconf", "Status1"}) {
        const int i = d.IndexOfField(name);
        ASSERT_GT(i, 0) << name;
        // Exactly one of patient or tumour, so an unqualified column name in a patient-tumour join
        // is never ambiguous.
        EXPECT_EQ(int(d.IsPatientField(i)) + int(d.IsTumorField(i)), 1) << name;
    }
}
