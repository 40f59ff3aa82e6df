#include "main/pending/PendingRemarks.h"

#include "PendingFixture.h"

using namespace quendle;
using namespace quendle::pending;

namespace {

class PendingRemarksTest : public testkit::PendingDb {
protected:
    void SetUp() override
    {
        PendingDb::SetUp();
        addAbstract(21, 99, 2, "NEW,NED", "20050612");
        addPatient(300, "OLD");
        addTumor(3001, 300, "00");
        addTumor(3002, 300, "01");
    }
};

TEST_P(PendingRemarksTest, EachRecordReadsItsOwnRemarksAndNoneReadsEmpty)
{
    conn().execute("UPDATE ABSTRACTS SET REMARKS = 'abstract text' WHERE AbsRefID = 21");
    conn().execute("UPDATE PATIENTS SET REMARKS = 'patient text' WHERE PatientID = 300");
    conn().execute("UPDATE MEDICALSUM SET REMARKS = 'second tumour' WHERE MedRefID = 3002");
    PendingRemarks remarks(conn());
    EXPECT_EQ(remarks.abstractRemarks(21), "abstract text");
    EXPECT_EQ(remarks.patientRemarks(300), "patient text");
    EXPECT_EQ(remarks.tumorRemarks(300, "01"), "second tumour");
    // No remarks, no such record, and a sequence number that matches only as a number.
    EXPECT_EQ(remarks.tumorRemarks(300, "00"), "");
    EXPECT_EQ(remarks.abstractRemarks(99), "");
    EXPECT_EQ(remarks.patientRemarks(301), "");
    EXPECT_EQ(remarks.tumorRemarks(300, "1"), "");
}

TEST_P(PendingRemarksTest, SavingWritesTheRemarksTrimmedToThatRecordOnly)
{
    PendingRemarks remarks(conn());
    remarks.savePatientRemarks(300, "  moved away  ");
    remarks.saveTumorRemarks(300, "01", " looked again\n");
    EXPECT_EQ(value("SELECT REMARKS FROM PATIENTS WHERE PatientID = 300").toString(), "moved away");
    EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3002").toString(), "looked again");
    EXPECT_TRUE(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001").isNull());
    EXPECT_FALSE(conn().inTransaction());
}

} // namespace

QUENDLE_DB_TEST(PendingRemarksTest);
