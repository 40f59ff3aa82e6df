/*
 * Tests NAACCRInfo against the small layout from smallLayout(), the long-text join and split, the
 * structural checks and the layout CSV reader. Most tests share one const dictionary built once.
 * Tests that change values build their own copy. Each bad layout is checked two ways: checkLayout
 * must list the problem, and build() must throw an AppError whose text holds the same phrase. The
 * CSV tests write files into a temporary directory and read them back.
 */
#include "platform/dataobjects/LayoutCheck.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle::dataobjects;
using quendle::dataobjects::testkit::LayoutBuilder;
using quendle::dataobjects::testkit::smallLayout;

namespace {
const NAACCRInfo& small()
{
    // Built on first use and shared by every test that only reads.
    // ValueStoreIsOneRecordsWorkingCopy builds its own copy, because SetValue changes the
    // dictionary's per-record values.
    static const NAACCRInfo info = smallLayout().build();
    return info;
}
} // namespace

TEST(NAACCRInfo, IndexesFollowEntrySequenceWithLongTextsFirst)
{
    const NAACCRInfo& d = small();
    // Indexes are 1-based. Long texts take the lowest indexes, then the positioned fields follow
    // in entry sequence.
    EXPECT_EQ(d.FieldName(1), "TextDxProcPE");
    EXPECT_EQ(d.FieldName(2), "TextRemarks");
    EXPECT_EQ(d.FieldName(3), "RECTYPE");
    EXPECT_EQ(d.TextFieldCount(), 2);
    EXPECT_EQ(d.TextFieldItem(1), 2520);
    EXPECT_EQ(d.TextFieldItem(2), 2680);
    // TextFieldIndex maps a text number to a field index. Because texts come first, text 2 is
    // field 2.
    EXPECT_EQ(d.TextFieldIndex(2), 2);
    // Unpositioned fields come last.
    EXPECT_EQ(d.FieldName(d.FieldCount()), "NAMEX");
    EXPECT_EQ(d.FieldLength(d.FieldCount()), 0);
    EXPECT_EQ(d.FieldStart(d.FieldCount()), 0);
}

TEST(NAACCRInfo, LooksUpNamesWithoutRegardToCase)
{
    const NAACCRInfo& d = small();
    const int i = d.IndexOfField("DxDate");
    ASSERT_GT(i, 0);
    // The padded spelling " DxDate " matching too shows that lookup ignores surrounding blanks as
    // well as case.
    for (const char* spelling : {"dxdate", "DXDATE", "dxDate", " DxDate "})
        EXPECT_EQ(d.IndexOfField(spelling), i) << spelling;
    EXPECT_EQ(d.IndexOfName("DXDATE"), i);
    EXPECT_EQ(d.IndexOfItem(390), i);
    EXPECT_EQ(d.ItemNumber(i), 390);
    EXPECT_EQ(d.FieldTitle(i), "Date of Diagnosis");
    EXPECT_EQ(d.DataType(i), "D");
    EXPECT_TRUE(d.IsTumorField(i));
    EXPECT_FALSE(d.IsPatientField(i));
    EXPECT_TRUE(d.IsAbstractField(i));
    EXPECT_EQ(d.TumorTableNumber(i), 1);
    EXPECT_EQ(d.AbstractTableNumber(i), 1);
}

TEST(NAACCRInfo, UnknownNamesNumbersAndIndexesHaveDefinedAnswers)
{
    const NAACCRInfo& d = small();
    EXPECT_EQ(d.IndexOfField("NoSuchField"), 0);
    EXPECT_EQ(d.IndexOfField(""), 0);
    EXPECT_EQ(d.IndexOfName("NoSuchField"), 0);
    EXPECT_EQ(d.IndexOfItem(4242), 0);
    EXPECT_EQ(d.IndexOfItem(0), 0);
    // 0, -1 and one past FieldCount all fall outside 1..FieldCount. Getters return empty or zero
    // for them, but SetValue throws, so a bad index can never be written to silently.
    for (int i : {0, -1, d.FieldCount() + 1}) {
        EXPECT_EQ(d.FieldName(i), "");
        EXPECT_EQ(d.ItemNumber(i), 0);
        EXPECT_EQ(d.FieldStart(i), 0);
        EXPECT_EQ(d.FieldLength(i), 0);
        EXPECT_FALSE(d.IsPatientField(i));
        EXPECT_FALSE(d.IsProtected(i));
        EXPECT_EQ(d.AbstractTableNumber(i), 0);
        EXPECT_EQ(d.Value(i), "");
        EXPECT_THROW(const_cast<NAACCRInfo&>(d).SetValue(i, "x"), quendle::AppError);
    }
    // The small layout has two texts, so text numbers 0 and 3 are out of range and give item 0.
    EXPECT_EQ(d.TextFieldItem(0), 0);
    EXPECT_EQ(d.TextFieldItem(3), 0);
    // Only record kinds 1 (A), 2 (C) and 3 (I) have a length. Anything else gives 0.
    for (int kind : {0, 4, -1})
        EXPECT_EQ(d.RecordLength(kind), 0);
}

TEST(NAACCRInfo, LayoutWideValuesAndRecordLengths)
{
    const NAACCRInfo& d = small();
    EXPECT_EQ(d.Version(), "A");
    EXPECT_EQ(d.RecordTypeStart(), 1);
    // Small-layout positions: the record type is at column 1, the version at column 2, and the
    // project ids start at column 3.
    EXPECT_EQ(d.VersionStart(), 2);
    EXPECT_EQ(d.ProjectIDsStart(), 3);
    EXPECT_EQ(d.TumorTableCount(), 2);
    EXPECT_EQ(d.AbstractTableCount(), 3);
    EXPECT_EQ(d.DictionaryTable(), "NAACCRLayout");
    EXPECT_EQ(d.RecordLength(1), d.RecordLengthA());
    EXPECT_EQ(d.RecordLength(2), d.RecordLengthC());
    EXPECT_EQ(d.RecordLength(3), d.RecordLengthI());
    // Type A holds the long texts after the C part: 40 + 60 characters.
    EXPECT_EQ(d.RecordLengthA(), d.RecordLengthC() + 100);
    EXPECT_EQ(d.FieldStart(1), d.RecordLengthC() + 1);
}

TEST(NAACCRInfo, ValueStoreIsOneRecordsWorkingCopy)
{
    // A private copy, because the shared small() dictionary is const and shared.
    NAACCRInfo d = smallLayout().build();
    const int i = d.IndexOfField("PSite");
    EXPECT_EQ(d.Value(i), "");
    d.SetValue(i, "C509");
    EXPECT_EQ(d.Value(i), "C509");
    d.ClearValues();
    EXPECT_EQ(d.Value(i), "");
}

TEST(NAACCRInfo, LoadFieldArraysMatchesPerIndexAnswers)
{
    const NAACCRInfo& d = small();
    FieldArrays a;
    d.LoadFieldArrays(a);
    // Arrays have FieldCount + 1 slots. Slot 0 is unused, so a field index can be used as the
    // subscript directly.
    ASSERT_EQ(a.fieldName.size(), static_cast<size_t>(d.FieldCount() + 1));
    for (int i = 1; i <= d.FieldCount(); ++i) {
        EXPECT_EQ(a.fieldName[i], d.FieldName(i));
        EXPECT_EQ(a.start[i], d.FieldStart(i));
        EXPECT_EQ(a.length[i], d.FieldLength(i));
        EXPECT_EQ(a.dataType[i], d.DataType(i));
        EXPECT_EQ(a.patient[i], d.IsPatientField(i));
        EXPECT_EQ(a.tumor[i], d.IsTumorField(i));
        EXPECT_EQ(a.patientTable[i], d.PatientTableNumber(i));
        EXPECT_EQ(a.tumorTable[i], d.TumorTableNumber(i));
        EXPECT_EQ(a.abstractTable[i], d.AbstractTableNumber(i));
    }
}

// --- Long-text items ---------------------------------------------------------------------

TEST(TextFields, JoinAndSplitRoundTrip)
{
    const NAACCRInfo& d = small();
    // TextItems is keyed by text number 1..TextFieldCount.
    TextItems in;
    in[1] = "Physical exam: mass in left breast.";
    in[2] = "  Remarks with blanks kept  ";
    const QString joined = d.JoinTextFields(in);
    TextItems out;
    // The stale key 5 is gone after the split, since out then equals in. So SplitTextFields
    // replaces the whole map and returns how many items it read (2 here).
    out[5] = "stale";
    EXPECT_EQ(d.SplitTextFields(joined, out), 2);
    EXPECT_EQ(out, in);
}

TEST(TextFields, EmptyJoinIsAtMostTextFieldCountLongAndAnyTextIsLonger)
{
    const NAACCRInfo& d = small();
    TextItems empty;
    // With no texts, the joined string is exactly TextFieldCount characters, so any real text
    // makes it longer.
    EXPECT_EQ(d.JoinTextFields(empty).size(), d.TextFieldCount());
    TextItems one;
    one[1] = "x";
    const QString joined = d.JoinTextFields(one);
    EXPECT_GT(joined.size(), d.TextFieldCount());
    // Savers trim the combined text; that must not eat separators and make it look empty.
    EXPECT_EQ(joined.trimmed(), joined);
}

TEST(TextFields, SeparatorInsideATextBecomesABlank)
{
    const NAACCRInfo& d = small();
    TextItems in;
    // A separator inside a text would shift every later item. The join turns it into a blank,
    // giving "a b" back in item 1.
    in[1] = QStringLiteral("a") + NAACCRInfo::TextSeparator + QStringLiteral("b");
    TextItems out;
    d.SplitTextFields(d.JoinTextFields(in), out);
    EXPECT_EQ(out[1], "a b");
    EXPECT_EQ(out[2], "");
}

TEST(TextFields, SplitReadsARecordText)
{
    const NAACCRInfo& d = small();
    // The texts are written at FieldStart - 1 because QString offsets are 0-based and layout
    // columns are 1-based.
    QString record(d.RecordLengthA(), QLatin1Char(' '));
    record.replace(d.FieldStart(1) - 1, 5, "PE ok");
    record.replace(d.FieldStart(2) - 1, 7, "Remarks");
    TextItems out;
    d.SplitTextFields(record, out);
    EXPECT_EQ(out[1], "PE ok");
    EXPECT_EQ(out[2], "Remarks");
    // A trailing CR LF after the record does not change what is split out.
    d.SplitTextFields(record + "\r\n", out);
    EXPECT_EQ(out[2], "Remarks");
    // A type I record carries no long texts and is not a remark.
    const QString typeI = QStringLiteral("I") + QString(d.RecordLengthI() - 1, QLatin1Char('9'));
    d.SplitTextFields(typeI, out);
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "");
}

TEST(TextFields, TextWithoutSeparatorsGoesToRemarks)
{
    const NAACCRInfo& d = small();
    TextItems out;
    // Text without separators is taken as free text, trimmed, and put into the last item (remarks
    // here). Item 1 stays empty.
    d.SplitTextFields("  old free text ", out);
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "old free text");
    // An empty input also clears the remarks left over from the previous call.
    d.SplitTextFields("", out);
    EXPECT_EQ(out[2], "");
}

TEST(TextFields, ExtraPartsAreKeptInTheLastItem)
{
    const NAACCRInfo& d = small();
    const QChar s = NAACCRInfo::TextSeparator;
    TextItems out;
    // Trace: "a|b|c|" gives a, b and c. Item 1 takes "a", and item 2, the last, takes "b" and "c"
    // joined by a blank. The trailing separator adds nothing.
    d.SplitTextFields(QStringLiteral("a") + s + "b" + s + "c" + s, out);
    EXPECT_EQ(out[1], "a");
    EXPECT_EQ(out[2], "b c");
    // Fewer parts than items: the rest stay empty.
    d.SplitTextFields(QStringLiteral("a") + s, out);
    EXPECT_EQ(out[1], "a");
    EXPECT_EQ(out[2], "");
}

// --- Structural checks -------------------------------------------------------------------

struct BadLayout {
    // Label used for the test name and in failure messages.
    const char* what;
    // A plain function pointer, filled by captureless lambdas, that builds the broken layout fresh
    // for each run.
    LayoutBuilder (*make)();
    // Only a fragment of the message is compared, so rewording the rest of the text does not break
    // the test.
    const char* expected; // part of the problem text
};

class LayoutCheckTest : public ::testing::TestWithParam<BadLayout> {};

TEST_P(LayoutCheckTest, IsRefused)
{
    const BadLayout& c = GetParam();
    // Both calls see the same builder. build() must refuse with the same phrase that checkLayout
    // reports.
    const LayoutBuilder b = c.make();
    const QStringList problems = checkLayout(b.rows(), b.settings());
    ASSERT_FALSE(problems.isEmpty()) << c.what;
    EXPECT_TRUE(problems.join('\n').contains(QLatin1String(c.expected))) << problems.join('\n').toStdString();
    const quendle::AppError e = quendle::testsupport::caughtAppError([&] { b.build(); });
    EXPECT_TRUE(e.description().contains(QLatin1String(c.expected))) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    NAACCRInfo, LayoutCheckTest,
    ::testing::Values(
        BadLayout{"overlap", [] { return LayoutBuilder().field(100, "A", 5).field(110, "B", 5, "S", 25); }, "overlap"},
        BadLayout{"missing parent", [] { return LayoutBuilder().field(100, "A", 5).parent(99); }, "parent item 99"},
        BadLayout{"duplicate name",
                  [] { return LayoutBuilder().field(100, "Same", 1).field(110, "SAME", 1); }, "used twice"},
        BadLayout{"duplicate item", [] { return LayoutBuilder().field(100, "A", 1).field(100, "B", 1); }, "used twice"},
        BadLayout{"long name", [] { return LayoutBuilder().field(100, "ABCDEFGHIJKLMNOPQRSTU", 1); }, "1 to 20"},
        BadLayout{"name with a blank", [] { return LayoutBuilder().field(100, "A B", 1); }, "1 to 20"},
        BadLayout{"beyond type A", [] { return LayoutBuilder().field(100, "A", 5).recordLengths(24, 24, 24); }, "beyond"},
        BadLayout{"date of 6", [] { return LayoutBuilder().field(100, "D", 6, "D"); }, "8 characters"},
        BadLayout{"not in an abstract table", [] { return LayoutBuilder().field(100, "A", 2).abstractTable(0); },
                  "abstract table"},
        BadLayout{"third patient table", [] { return LayoutBuilder().field(100, "A", 2).patient(3); }, "PatTable"},
        BadLayout{"fourth abstract table", [] { return LayoutBuilder().field(100, "A", 2).abstractTable(4); }, "QndAbsTable"},
        BadLayout{"text in a table", [] { return LayoutBuilder().text(2520, "T", 10).abstractTable(1); }, "REMARKS"},
        BadLayout{"record too long", [] { return LayoutBuilder().field(100, "A", 2).recordLengths(40000, 30, 30); },
                  "32765"},
        BadLayout{"text beyond index 20",
                  [] {
                      // Twenty-one long texts, one more than text indexes 1 to 20 allow.
                      LayoutBuilder b;
                      for (int k = 0; k < 21; ++k)
                          b.text(2520 + k, QStringLiteral("T%1").arg(k), 10);
                      return b;
                  },
                  "index 1 to 20"}),
    [](const ::testing::TestParamInfo<BadLayout>& p) {
        // Test names may only hold letters, digits and underscores, so "missing parent" becomes
        // missing_parent.
        std::string s = p.param.what;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST(NAACCRInfo, PartsMayOverlapTheirParent)
{
    LayoutBuilder b;
    // HistICDO3 and BehICDO3 name 521 as their parent, and their overlap with it is accepted. The
    // streamed message shows every problem if the check fails.
    b.field(521, "MorphICDO3", 5).field(522, "HistICDO3", 4, "S", 23).parent(521).field(523, "BehICDO3", 1, "S", 27).parent(521);
    EXPECT_TRUE(checkLayout(b.rows(), b.settings()).isEmpty()) << checkLayout(b.rows(), b.settings()).join('\n').toStdString();
}

TEST(NAACCRInfo, MoreThanFiveHundredFieldsAreRefused)
{
    LayoutBuilder b;
    // Fields F0..F498 get item numbers 1000..1498, so names and items are all distinct and only
    // the count can trip the check.
    for (int k = 0; k < 499; ++k)
        b.field(1000 + k, QStringLiteral("F%1").arg(k), 1);
    EXPECT_TRUE(checkLayout(b.rows(), b.settings()).join('\n').contains("1 to 500"));
}

// --- Layout files ------------------------------------------------------------------------

TEST(LayoutCsv, ReportsMissingFilesColumnsAndBadNumbers)
{
    // The directory and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    EXPECT_THROW(readLayoutCsv(dir.filePath("none.csv")), quendle::AppError);

    // Writes the bytes and returns the path, so each case is one expression.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return dir.filePath(name);
    };
    // A header holding only two of the expected columns is refused.
    EXPECT_THROW(readLayoutCsv(write("nocol.csv", "EntrySequence,NAACCR_Item_No\n1,10\n")), quendle::AppError);
    // The header is built from layoutColumns(), so the test follows whatever column order the
    // reader expects.
    QByteArray header = layoutColumns().join(',').toLatin1() + "\n";
    // "ten" stands where the item number goes, so the numeric conversion fails and the reader
    // throws.
    EXPECT_THROW(readLayoutCsv(write("bad.csv", header + "1,ten,,F,T,1,1,S,S,,0,0,0,0,1,S,,0,,\n")), quendle::AppError);
    // The quoted "Record, Type" keeps its comma in one field. The empty prompting value is read as
    // a null QString, not an empty one.
    const auto rows = readLayoutCsv(write("ok.csv", header + "1,10,recordType,RECTYPE,\"Record, Type\",1,1,S,S,,0,0,0,0,1,S,,0,,\n"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].description, "Record, Type");
    EXPECT_TRUE(rows[0].promptingValue.isNull());
    // A settings file holding only Version lacks other required settings and is refused.
    EXPECT_THROW(readLayoutSettingsCsv(write("settings.csv", "Name,Value\nVersion,A\n")), quendle::AppError);

    // A quote left open is refused with its line, not read silently to the end of the file.
    const QString open =
        write("open.csv", header + "# a comment\n1,10,recordType,RECTYPE,\"Record Type,1,1,S,S,,0,0,0,0,1,S,,0,,\n");
    const quendle::AppError e = quendle::testsupport::caughtAppError([&] { readLayoutCsv(open); });
    EXPECT_TRUE(e.description().contains("line 3: quoted field not closed")) << e.description().toStdString();
}
