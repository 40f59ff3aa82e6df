#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordText.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/error/AppError.h"
#include "testsupport/DeliveredLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

using namespace quendle::dataobjects;
using namespace quendle::dataobjects::testkit;

namespace {

const NAACCRInfo& small()
{
    static const NAACCRInfo info = smallLayout().build();
    return info;
}

const NAACCRInfo& delivered()
{
    static const NAACCRInfo info = quendle::testsupport::deliveredLayout();
    return info;
}

QString at(const NAACCRInfo& d, const QString& record, const char* name)
{
    const int i = d.IndexOfField(name);
    return record.mid(d.FieldStart(i) - 1, d.FieldLength(i));
}

} // namespace

struct DateCase {
    const char* stored;
    const char* record;
};

class DateConversion : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateConversion, StoredAndRecordFormsConvertBothWays)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(storedDateToRecord(c.stored), c.record);
    EXPECT_EQ(recordDateToStored(c.record), c.stored);
}

INSTANTIATE_TEST_SUITE_P(RecordText, DateConversion,
                         ::testing::Values(DateCase{"20030515", "05152003"}, DateCase{"20039999", "99992003"},
                                           DateCase{"20030599", "05992003"}, DateCase{"99999999", "99999999"},
                                           DateCase{"00000000", "00000000"}, DateCase{"88888888", "88888888"},
                                           DateCase{"19991231", "12311999"}, DateCase{"", ""}));

TEST(RecordText, DatesOfAnotherLengthPassTrimmed)
{
    EXPECT_EQ(storedDateToRecord(" 2003 "), "2003");
    EXPECT_EQ(recordDateToStored("5152003"), "5152003");
    EXPECT_EQ(recordDateToStored("        "), "");
}

struct JustifyCase {
    const char* value;
    int length;
    const char* type;
    const char* expected;
};

class FieldText : public ::testing::TestWithParam<JustifyCase> {};

TEST_P(FieldText, IsPaddedByDataTypeAndCutToLength)
{
    const JustifyCase& c = GetParam();
    EXPECT_EQ(recordFieldText(c.value, c.length, c.type), c.expected);
}

INSTANTIATE_TEST_SUITE_P(RecordText, FieldText,
                         ::testing::Values(JustifyCase{"123", 6, "Y", "000123"}, JustifyCase{"12", 4, "Z", "1200"},
                                           JustifyCase{"ab", 4, "R", "  ab"}, JustifyCase{"ab", 4, "S", "ab  "},
                                           JustifyCase{"ab", 4, "", "ab  "}, JustifyCase{"20030515", 8, "D", "05152003"},
                                           JustifyCase{"", 5, "Y", "     "}, JustifyCase{"   ", 3, "Z", "   "},
                                           JustifyCase{"abcdef", 4, "S", "abcd"}, JustifyCase{"1234567", 5, "Y", "12345"},
                                           JustifyCase{"x", 0, "S", ""}));

TEST(RecordText, BuildWritesFieldsAtTheirPlacesAndStampsTypeAndVersion)
{
    const NAACCRInfo& d = small();
    FieldValues v(d.FieldCount());
    v.set(d.IndexOfField("DxDate"), QStringLiteral("20030515"));
    v.set(d.IndexOfField("RepHosp"), QStringLiteral("1001"));
    v.set(d.IndexOfField("LastName"), QStringLiteral("SMITH"));
    v.set(d.IndexOfField("Status1"), QStringLiteral("99")); // no position: not written
    v.projectIds = QStringLiteral("1  1");

    for (int kind : {1, 2, 3}) {
        const QString rec = buildRecordText(d, v, kind);
        ASSERT_EQ(rec.size(), d.RecordLength(kind));
        EXPECT_EQ(rec.at(0), QLatin1Char("ACI"[kind - 1]));
        EXPECT_EQ(rec.at(d.VersionStart() - 1), QLatin1Char('A'));
        EXPECT_EQ(at(d, rec, "DxDate"), "05152003");
        EXPECT_EQ(at(d, rec, "RepHosp"), "0000001001");
        EXPECT_EQ(at(d, rec, "LastName"), "SMITH               ");
        EXPECT_EQ(rec.mid(d.ProjectIDsStart() - 1, 20), "1  1                ");
    }
    EXPECT_THROW(buildRecordText(d, v, 4), quendle::AppError);
}

// The record writes each field as recordFieldText gives it, over whatever an earlier field that
// overlaps it wrote (its padding included).
TEST(RecordText, BuildWritesEachFieldAsItsFieldTextOverEarlierOverlaps)
{
    const NAACCRInfo d = LayoutBuilder()
                             .field(1010, "A", 6, "S", 30)
                             .field(1011, "B", 4, "Y", 32)
                             .parent(1010) // a part over its parent
                             .field(1012, "C", 5, "Z", 40)
                             .field(1013, "D", 5, "R", 50)
                             .field(1014, "E", 8, "D", 60)
                             .field(1015, "F", 6, "", 70)
                             .field(1016, "G", 3, "S", 71)
                             .parent(1015)
                             .build();
    const char* values[] = {"7", "  ab ", "   ", "123456789", "20030515", "2003", " x", "x  "};
    for (const char* a : values)
        for (const char* b : values) {
            FieldValues v(d.FieldCount());
            for (const char* name : {"A", "C", "D", "E", "F"})
                v.set(d.IndexOfField(name), QString::fromLatin1(a));
            for (const char* name : {"B", "G"})
                v.set(d.IndexOfField(name), QString::fromLatin1(b));
            QString expected(d.RecordLength(1), QLatin1Char(' '));
            for (int i = 1; i <= d.FieldCount(); ++i)
                if (d.IsPositioned(i) && !v.text(i).isEmpty())
                    expected.replace(d.FieldStart(i) - 1, d.FieldLength(i),
                                     recordFieldText(v.text(i), d.FieldLength(i), d.DataType(i)));
            const QString rec = buildRecordText(d, v, 1);
            EXPECT_EQ(rec.mid(29), expected.mid(29)) << a << " / " << b;
        }
}

TEST(RecordText, RecordTypeValueIsNotOverwritten)
{
    const NAACCRInfo& d = small();
    FieldValues v(d.FieldCount());
    v.set(d.IndexOfField("RECTYPE"), QStringLiteral("M"));
    EXPECT_EQ(buildRecordText(d, v, 1).at(0), QLatin1Char('M'));
}

TEST(RecordText, ParseGivesStoredFormsBlankAsEmptyAndUnreachedAsNull)
{
    const NAACCRInfo& d = small();
    FieldValues v(d.FieldCount());
    v.set(d.IndexOfField("DxDate"), QStringLiteral("20039999"));
    v.set(d.IndexOfField("FirstName"), QStringLiteral("ANN"));
    v.set(d.IndexOfField("TextRemarks"), QStringLiteral("a remark"));
    const QString rec = buildRecordText(d, v, 1);
    const FieldValues p = parseRecordText(d, rec);
    EXPECT_EQ(p.at(d.IndexOfField("DxDate")), "20039999");
    EXPECT_EQ(p.at(d.IndexOfField("FirstName")), "ANN");
    EXPECT_EQ(p.at(d.IndexOfField("TextRemarks")), "a remark");
    EXPECT_EQ(p.at(d.IndexOfField("LastName")), QString(""));
    EXPECT_FALSE(p.at(d.IndexOfField("Status1")).has_value());

    // A short text (type I) does not reach the long texts.
    const FieldValues shortRec = parseRecordText(d, rec.left(d.RecordLengthI()));
    EXPECT_FALSE(shortRec.at(d.IndexOfField("TextRemarks")).has_value());
    EXPECT_EQ(shortRec.at(d.IndexOfField("FirstName")), "ANN");
}

TEST(RecordText, FieldValuesKeepNullApartFromEmpty)
{
    FieldValues v(3);
    v.set(1, QString());
    v.set(2, std::nullopt);
    EXPECT_TRUE(v.at(1).has_value());
    EXPECT_FALSE(v.at(2).has_value());
    EXPECT_EQ(v.text(2), "");
    EXPECT_FALSE(v.at(0).has_value());
    EXPECT_FALSE(v.at(4).has_value());
    EXPECT_THROW(v.set(4, QString("x")), quendle::AppError);
}

TEST(RecordText, GeneratedRecordsRoundTripThroughValues)
{
    for (const NAACCRInfo* d : {&small(), &delivered()}) {
        GeneratorOptions o;
        o.seed = 7;
        o.patients = 12;
        o.fillAllFields = true;
        o.nameTypoRate = 0.3;
        o.swappedDateRate = 0.3;
        const GeneratedFile f = generateRecordFile(*d, o);
        ASSERT_FALSE(f.records.empty());
        for (const GeneratedRecord& r : f.records) {
            const FieldValues parsed = parseRecordText(*d, r.text);
            EXPECT_EQ(parsed, r.values);
            EXPECT_EQ(buildRecordText(*d, parsed, 1), r.text);
        }
    }
}

TEST(RecordText, AbstractBufferTakesFieldsAndLongTextsFromTheRow)
{
    const NAACCRInfo& d = small();
    TextItems texts;
    texts[1] = "PE text";
    texts[2] = "Remark text";
    NamedValues row{{"absrefid", QString("42")},
                    {"DXDATE", QString("20010203")},
                    {"lastname", QString("DOE")},
                    {"PSite", std::nullopt},
                    {"REMARKS", d.JoinTextFields(texts)},
                    {"Status2", QString("4")}}; // not a field: ignored
    const QString rec = AbstractBuffer(d, row);
    ASSERT_EQ(rec.size(), d.RecordLengthA());
    EXPECT_EQ(at(d, rec, "AbsRefID"), "0000000042");
    EXPECT_EQ(at(d, rec, "DxDate"), "02032001");
    EXPECT_EQ(at(d, rec, "PSite"), "    ");
    EXPECT_EQ(at(d, rec, "TextDxProcPE").trimmed(), "PE text");
    EXPECT_EQ(at(d, rec, "TextRemarks").trimmed(), "Remark text");
    EXPECT_EQ(rec.at(0), QLatin1Char('A'));
}

TEST(RecordText, ConsolidatedBufferTakesPatientAndTumourFieldsOnly)
{
    const NAACCRInfo& d = small();
    NamedValues patient{{"PatientID", QString("123")}, {"LastName", QString("ROE")}, {"DxDate", QString("19990101")},
                        {"REMARKS", QString("patient notes")}};
    NamedValues tumor{{"PatientID", QString("123")}, {"DxDate", QString("20040506")}, {"SeqNumCentr", QString("1")},
                      {"LastName", QString("NOT A TUMOUR FIELD")}, {"RepHosp", QString("99")}};
    const QString rec = ConsolidatedBuffer(d, patient, tumor);
    EXPECT_EQ(at(d, rec, "PatientID"), "00000123");
    EXPECT_EQ(at(d, rec, "LastName").trimmed(), "ROE");
    EXPECT_EQ(at(d, rec, "DxDate"), "05062004");
    EXPECT_EQ(at(d, rec, "SeqNumCentr"), "01");
    EXPECT_EQ(at(d, rec, "RepHosp").trimmed(), ""); // an abstract field
    EXPECT_EQ(at(d, rec, "TextRemarks").trimmed(), "");
}

TEST(RecordText, DisplayAndStoredForms)
{
    const NAACCRInfo& d = small();
    const int dx = d.IndexOfField("DxDate"), age = d.IndexOfField("AgeDx"), name = d.IndexOfField("LastName");
    EXPECT_EQ(displayValue(d, dx, "20030515"), "05/15/2003");
    EXPECT_EQ(storedValue(d, dx, "05/15/2003"), "20030515");
    EXPECT_EQ(displayValue(d, dx, "2003"), "2003");
    EXPECT_EQ(displayValue(d, age, "007"), "7");
    EXPECT_EQ(displayValue(d, age, "000"), "0");
    EXPECT_EQ(displayValue(d, age, "0a7"), "0a7");
    EXPECT_EQ(storedValue(d, age, "7"), "007");
    EXPECT_EQ(displayValue(d, name, "007"), "007");
}
