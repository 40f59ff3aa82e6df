/*
 * Checks that writeRecordDate, the program's own conversion of date text into a record field,
 * yields exactly the bytes the engine's UpdateField writes. The check covers every date form
 * written as text, several field widths and a wide set of values. The EngineDates fixture writes a
 * small metafile with a "DATES" layout, starts a private engine copy on it, allocates one record
 * and collects the layout's field descriptions in order. engineWrites fills the record with 'x',
 * lets the engine convert a value, and cuts that field's bytes out for comparison. Forms whose
 * second character is 2 or 4 count as binary and are left to the engine.
 */
#include "main/edits/EngineDateForms.h"
#include "main/edits/testkit/EditsTestSupport.h"

#include "edits_engine/testkit/MetafileWriter.h"

#include <random>
#include <string>
#include <vector>

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;

namespace {

// The record must hold every field. The 12 forms' widths total 78, the three widths of each form
// add to 3w, giving 234, and 36 gap columns bring the last start to 1 + 234 + 36 = 271.
constexpr std::int32_t kRecordSize = 400;

// An engine started on a metafile whose layout "DATES" has a date field of every form, each in
// its own width, two columns wider and two narrower, with a marker column between fields.
class EngineDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        trelka::testkit::MetafileBuilder b;
        trelka::testkit::Layout dates{1, "DATES", {}};
        const std::vector<std::pair<std::string, int>> forms = {{"D1", 8}, {"D2", 4}, {"D3", 6}, {"D4", 4},
                                                                {"D5", 8}, {"D6", 10}, {"D7", 6}, {"D8", 8},
                                                                {"D9", 6}, {"DA", 4}, {"d6", 10}, {"Da", 4}};
        // local serves as both field number and item number, and start is the 1-based column of
        // the next field.
        std::int32_t local = 1, start = 1;
        for (const auto& [type, width] : forms) {
            // For example, D2 of width 4 gives fields of widths 4, 6 and 2. The max keeps a width
            // of at least 1.
            for (const int w : {width, width + 2, std::max(width - 2, 1)}) {
                const std::string name = "DATE" + std::to_string(local);
                b.addField({local, name, name, name, ""});
                dates.items.push_back({local, type, start, w});
                ++local;
                // The extra 1 leaves one unused column between neighbouring fields.
                start += w + 1;
            }
        }
        ASSERT_LE(start, kRecordSize);
        b.addLayout(dates);
        b.addEditSet("Dates");
        const QString path = QDir(dir.path()).filePath("dates.rmf");
        b.write(path.toStdString());

        ASSERT_EQ(engine.Init(path, nullptr), 0);
        ASSERT_EQ(engine.AllocRecord(kRecordSize, &record), 0);
        ASSERT_EQ(engine.InitRecordLayout(record, QStringLiteral("DATES")), 0);
        std::int32_t count = 0;
        // GetRecordLayoutInit returns the count and prepares the list. Each GetRecordLayoutField
        // call then hands out the next field, so the calls must come in this order.
        ASSERT_EQ(engine.GetRecordLayoutInit(QStringLiteral("DATES"), &count), 0);
        for (std::int32_t i = 0; i < count; ++i) {
            TrelkaLibrary::LayoutFieldInfo info;
            ASSERT_EQ(engine.GetRecordLayoutField(&info), 0);
            fields.push_back(info);
        }
        // 12 forms times 3 widths gives 36 fields.
        ASSERT_EQ(fields.size(), forms.size() * 3);
    }

    // The field's bytes after the engine's conversion of `value` into it, the record filled with
    // 'x' before.
    QByteArray engineWrites(const TrelkaLibrary::LayoutFieldInfo& f, const std::string& value)
    {
        // The record is refilled with 'x' before each value, so bytes the engine leaves alone
        // compare equal to the prefilled field on the program's side.
        EXPECT_EQ(engine.SetRecord(record, 'x'), 0);
        // The return value is not checked, since odd values may be refused; the field's bytes are
        // compared either way.
        engine.UpdateField(f.handle, value.c_str(), "D8");
        QByteArray bytes;
        EXPECT_EQ(engine.RetrieveRecord(record, kRecordSize, &bytes), 0);
        // start is 1-based, so one is subtracted to get the byte offset.
        return bytes.mid(f.start - 1, f.length);
    }

    QTemporaryDir dir;
    EngineCopy copy;
    TrelkaLibrary engine{{copy.folder()}, false};
    std::int32_t record = -1;
    std::vector<TrelkaLibrary::LayoutFieldInfo> fields;
};

std::vector<std::string> sampleDates()
{
    // The hand-picked values cover blanks, all zeros and nines, partial and overlong dates, CR LF,
    // separators and a byte above 127. The two built with an explicit length of 8 keep an embedded
    // NUL that a plain literal would cut off.
    std::vector<std::string> values = {
        "", " ", "        ", "01152004", "12312030", "00000000", "99999999", "88888888",
        "99992004", "01992004", "99999999", "01159999", "00002004", "01002004", "0115    ", "01  2004",
        "    2004", "  152004", "2004", "01152004  ", "01152004\r\n", "\r\n", "0115200", "011520",
        "011520041234", "01152004 extra text", "13452004", "ab cd", "01/15/2004", "2004-01-15",
        "00001900", "99991999", "00001999", "99991900", "      19", "    19", "    19  ", "1", "19",
        " 1152004", "01 152004", "\t0115200", "0115\xe9" "2004", "01151900", "01151999", "1231999 ",
        std::string("01\0" "152004", 8), std::string("\0" "1152004", 8)};
    // And many more made of date-like characters.
    std::mt19937 random(1998);
    // The fixed seed gives the same 600 values on every run. Lengths run from 0 to 14, and the
    // repeated 9s and 0s weight the draw toward date-like digits.
    const std::string alphabet = "0123456789999900  /\r\nx";
    for (int i = 0; i < 600; ++i) {
        std::string v(random() % 15, ' ');
        for (char& c : v)
            c = alphabet[random() % alphabet.size()];
        values.push_back(v);
    }
    return values;
}

TEST_F(EngineDates, TheFormsWrittenAsTextAreWrittenAsTheEngineWritesThem)
{
    const std::vector<std::string> values = sampleDates();
    for (const TrelkaLibrary::LayoutFieldInfo& f : fields) {
        ASSERT_EQ(f.type.size(), 2);
        const char form = f.type.at(1).toLatin1();
        // The form is the type's second character, and only 2 and 4 are treated as binary.
        const bool binary = f.type.at(1) == u'2' || f.type.at(1) == u'4';
        EXPECT_EQ(writesDateForm(form), !binary) << f.type.toStdString();
        if (binary)
            continue;
        for (const std::string& value : values) {
            // The field is prefilled with 'x', like the engine's record, so bytes left unwritten
            // match on both sides.
            QByteArray field(f.length, 'x');
            const int written = writeRecordDate(form, value.data(), value.size(), field.data(), f.length);
            EXPECT_EQ(field, engineWrites(f, value))
                << "form " << f.type.toStdString() << " width " << f.length << " value [" << value << "]";
            EXPECT_GT(written, 0);
            EXPECT_LE(written, f.length);
        }
    }
}

TEST(EngineDateForms, BinaryAndUnknownFormsAreLeftToTheEngine)
{
    // Every form listed here, whether binary, unknown, a space or NUL, makes writeRecordDate
    // return 0 and leave all four bytes as they were.
    for (const char form : {'2', '4', '0', 'B', ' ', '\0'}) {
        char field[4] = {'x', 'x', 'x', 'x'};
        EXPECT_FALSE(writesDateForm(form)) << form;
        EXPECT_EQ(writeRecordDate(form, "01152004", 8, field, 4), 0) << form;
        EXPECT_EQ(std::string(field, 4), "xxxx");
    }
}

} // namespace
