#include "platform/dataobjects/RecordText.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/error/AppError.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle::dataobjects;
using namespace quendle::dataobjects::testkit;

namespace {
const NAACCRInfo& small()
{
    static const NAACCRInfo info = smallLayout().build();
    return info;
}
QString value(const GeneratedRecord& r, const char* name)
{
    return r.values.text(small().IndexOfField(name));
}
} // namespace

TEST(RecordFileGenerator, IsDeterministicFromTheSeed)
{
    GeneratorOptions o;
    o.seed = 11;
    o.nameTypoRate = 0.2;
    o.swappedDateRate = 0.2;
    const GeneratedFile a = generateRecordFile(small(), o);
    const GeneratedFile b = generateRecordFile(small(), o);
    EXPECT_EQ(a.bytes, b.bytes);
    o.seed = 12;
    EXPECT_NE(generateRecordFile(small(), o).bytes, a.bytes);
}

TEST(RecordFileGenerator, FramesRecordsWithAndWithoutCrLf)
{
    const int L = small().RecordLengthA();
    for (bool crlf : {true, false}) {
        GeneratorOptions o;
        o.crlf = crlf;
        const GeneratedFile f = generateRecordFile(small(), o);
        const int n = static_cast<int>(f.records.size());
        const int size = crlf ? L + 2 : L;
        ASSERT_EQ(f.bytes.size(), static_cast<qsizetype>(n) * size);
        for (int k = 0; k < n; ++k) {
            const QByteArray rec = f.bytes.mid(static_cast<qsizetype>(k) * size, size);
            EXPECT_EQ(QString::fromLatin1(rec.left(L)), f.records[k].text);
            if (crlf) {
                EXPECT_EQ(rec.right(2), "\r\n");
            }
        }
    }
}

TEST(RecordFileGenerator, WritesRecordsOfTheRequestedKind)
{
    GeneratorOptions o;
    o.kind = 3;
    o.recordType = "I";
    o.crlf = false;
    const GeneratedFile f = generateRecordFile(small(), o);
    for (const GeneratedRecord& r : f.records) {
        EXPECT_EQ(r.text.size(), small().RecordLengthI());
        EXPECT_EQ(r.text.at(0), QLatin1Char('I'));
        EXPECT_EQ(r.text.at(small().VersionStart() - 1), QLatin1Char('A'));
    }
}

TEST(RecordFileGenerator, VariesPatientsTumoursFacilitiesNamesAndDates)
{
    GeneratorOptions o;
    o.seed = 3;
    o.patients = 60;
    o.facilities = 4;
    o.maxTumorsPerPatient = 3;
    o.otherFacilityRate = 0.5;
    o.nameTypoRate = 0.3;
    o.swappedDateRate = 0.5;
    o.fillPatientId = true;
    const GeneratedFile f = generateRecordFile(small(), o);

    QHash<int, QSet<int>> tumoursOf, facilitiesOf;
    QHash<int, QString> truthName, truthBirth;
    int typos = 0, swaps = 0;
    QSet<QString> absRefIds;
    for (const GeneratedRecord& r : f.records) {
        tumoursOf[r.patient].insert(r.tumor);
        facilitiesOf[r.patient].insert(r.facility);
        EXPECT_EQ(value(r, "PatientID").toInt(), r.patient);
        EXPECT_EQ(value(r, "RepHosp").toInt(), 1000 + r.facility);
        absRefIds.insert(value(r, "AbsRefID"));
        const QString name = value(r, "LastName") + "," + value(r, "FirstName");
        if (r.nameTypo) {
            ++typos;
        } else if (truthName.contains(r.patient)) {
            EXPECT_EQ(truthName[r.patient], name);
        } else {
            truthName[r.patient] = name;
        }
        if (r.swappedDate)
            ++swaps;
        // Dates are valid stored dates: yyyymmdd with month 1-12.
        const QString dx = value(r, "DxDate");
        ASSERT_EQ(dx.size(), 8);
        EXPECT_GE(dx.mid(4, 2).toInt(), 1);
        EXPECT_LE(dx.mid(4, 2).toInt(), 12);
    }
    EXPECT_EQ(absRefIds.size(), static_cast<qsizetype>(f.records.size()));
    EXPECT_EQ(tumoursOf.size(), 60);
    int several = 0, multiFacility = 0;
    for (auto it = tumoursOf.begin(); it != tumoursOf.end(); ++it) {
        several += it.value().size() > 1;
        multiFacility += facilitiesOf[it.key()].size() > 1;
    }
    EXPECT_GT(several, 0);
    EXPECT_GT(multiFacility, 0);
    EXPECT_GT(typos, 0);
    EXPECT_GT(swaps, 0);
}

TEST(RecordFileGenerator, WithoutVariationsEveryAbstractOfAPatientAgrees)
{
    GeneratorOptions o;
    o.patients = 20;
    o.otherFacilityRate = 1.0;
    const GeneratedFile f = generateRecordFile(small(), o);
    QHash<int, QString> seen;
    for (const GeneratedRecord& r : f.records) {
        EXPECT_FALSE(r.nameTypo || r.swappedDate);
        const QString key = value(r, "LastName") + value(r, "FirstName") + value(r, "BIRTHDATE") + value(r, "SOCSEC");
        if (seen.contains(r.patient)) {
            EXPECT_EQ(seen[r.patient], key);
        }
        seen[r.patient] = key;
    }
}

TEST(RecordFileGenerator, WritesTheFile)
{
    QTemporaryDir dir;
    const GeneratedFile f = generateRecordFile(small(), GeneratorOptions{});
    const QString path = dir.filePath("abstracts.txt");
    writeRecordFile(path, f.bytes);
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), f.bytes);
    EXPECT_THROW(writeRecordFile(dir.filePath("no/such/folder/x.txt"), f.bytes), quendle::AppError);
}

TEST(RecordFileGenerator, SpecialFilesCarryOneKindOfRecord)
{
    const NAACCRInfo& d = small();
    GeneratorOptions o;
    o.patients = 8;
    o.otherFacilityRate = 0.5;
    const GeneratedFile abstracts = generateRecordFile(d, o);
    QSet<int> patients;
    QSet<QPair<int, int>> tumours;
    for (const GeneratedRecord& r : abstracts.records) {
        patients.insert(r.patient);
        tumours.insert({r.patient, r.tumor});
    }
    const GeneratedFile dFile = generateSpecialFile(d, o, 'D');
    const GeneratedFile mFile = generateSpecialFile(d, o, 'M');
    const GeneratedFile hFile = generateSpecialFile(d, o, 'H');
    EXPECT_EQ(dFile.records.size(), static_cast<size_t>(patients.size()));
    EXPECT_EQ(mFile.records.size(), static_cast<size_t>(tumours.size()));
    EXPECT_EQ(hFile.records.size(), abstracts.records.size());
    EXPECT_EQ(dFile.bytes.size(), static_cast<qsizetype>(dFile.records.size()) * (d.RecordLengthA() + 2));

    for (const GeneratedRecord& r : dFile.records) {
        EXPECT_EQ(r.text.at(0), QLatin1Char('D'));
        EXPECT_EQ(r.text.mid(1, 8).trimmed().toInt(), r.patient);
        EXPECT_FALSE(value(r, "LastName").isEmpty());
        EXPECT_EQ(value(r, "DxDate"), ""); // a tumour field
    }
    for (const GeneratedRecord& r : mFile.records) {
        EXPECT_EQ(r.text.at(0), QLatin1Char('M'));
        EXPECT_FALSE(value(r, "DxDate").isEmpty());
        EXPECT_EQ(value(r, "LastName"), "");
    }
    for (const GeneratedRecord& r : hFile.records) {
        EXPECT_EQ(r.text.at(0), QLatin1Char('H'));
        EXPECT_FALSE(value(r, "RepHosp").isEmpty());
        EXPECT_FALSE(value(r, "TextRemarks").isEmpty());
    }
}
