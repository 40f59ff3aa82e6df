/*
 * Tests that PendingRemarks reads and saves the notes of abstracts, patients and tumours, using a
 * fixture with one pending abstract and patient 300, whose tumours are 3001 ("00") and 3002
 * ("01"). saveNotes returns nullopt when it writes. When the stored notes differ from the notes
 * read before, it returns the stored notes instead and writes nothing. A record that is gone or
 * renumbered raises RecordUnavailable with a text naming the case and sequence. No call may leave
 * a transaction open.
 */
#include "main/pending/PendingRemarks.h"

#include "PendingFixture.h"
#include "platform/error/ErrorNumbers.h"
#include "testsupport/ExpectAppError.h"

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
    // The tumour sequence is compared as text, so "1" does not find the tumour stored as "01".
    EXPECT_EQ(remarks.tumorRemarks(300, "1"), "");
}

TEST_P(PendingRemarksTest, SavingWritesTheRemarksTrimmedToThatRecordOnly)
{
    PendingRemarks remarks(conn());
    // The first NotesOf field picks the patient (true) or a tumour (false), which also carries its
    // sequence text and MedRefID. Leading and trailing spaces and newlines are trimmed before
    // writing. An empty "as read" matches the still-null remarks, so the write goes ahead.
    EXPECT_EQ(remarks.saveNotes({true, 300, {}}, "  moved away  ", ""), std::nullopt);
    EXPECT_EQ(remarks.saveNotes({false, 300, "01", 3002}, " looked again\n", ""), std::nullopt);
    EXPECT_EQ(value("SELECT REMARKS FROM PATIENTS WHERE PatientID = 300").toString(), "moved away");
    EXPECT_EQ(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3002").toString(), "looked again");
    // Only the addressed row is written; the sibling tumour keeps its null remarks.
    EXPECT_TRUE(value("SELECT REMARKS FROM MEDICALSUM WHERE MedRefID = 3001").isNull());
    EXPECT_FALSE(conn().inTransaction());
}

// Notes are written only over the notes read before: others another user saved since are not
// written over, and are the answer; Null and the empty text read as one. A record gone is refused.
TEST_P(PendingRemarksTest, NotesAreWrittenOnlyOverTheNotesReadBefore)
{
    conn().execute("UPDATE PATIENTS SET REMARKS = 'theirs' WHERE PatientID = 300");
    conn().execute("UPDATE MEDICALSUM SET REMARKS = '' WHERE MedRefID = 3002");
    // Each case gives the notes the clerk read, the expected answer and the stored notes
    // afterwards. For example, patient 300 holds 'theirs' but the clerk read "": the answer is
    // "theirs" and nothing is written.
    const struct {
        const char* name;
        NotesOf of;
        QString asRead;
        std::optional<QString> answer;
        QString stored;
    } cases[] = {
        {"patient, changed since", {true, 300, {}}, "", QString("theirs"), "theirs"},
        {"patient, as read", {true, 300, {}}, "theirs", std::nullopt, "mine"},
        {"tumour, Null as empty", {false, 300, "00", 3001}, "", std::nullopt, "mine"},
        {"tumour, changed since", {false, 300, "01", 3002}, "old", QString(""), ""},
    };
    PendingRemarks remarks(conn());
    // The cases share rows and run in order; the second case only matches because the first left
    // 'theirs' stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remarks.saveNotes(c.of, " mine ", c.asRead), c.answer);
        EXPECT_EQ(remarks.notes(c.of), c.stored);
        EXPECT_FALSE(conn().inTransaction());
    }
    const auto refusal = [](const std::function<void()>& call) {
        return testsupport::expectAppError(errnum::RecordUnavailable, call).description();
    };
    EXPECT_EQ(refusal([&] {
                  remarks.saveNotes({false, 300, "05", 3005}, "mine", "");
              }),
              "The tumor (sequence 05) of case ID 300 no longer exists.");
    // A tumour by its MedRefID, only while it has the number shown, in its case.
    conn().execute("UPDATE MEDICALSUM SET REMARKS = NULL");
    // This swaps the numbers so that 3001 becomes "02". Addressing 3001 as "00" is then refused on
    // read and on save, and the refusal names the new number.
    conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '02' WHERE MedRefID = 3001");
    conn().execute("UPDATE MEDICALSUM SET SeqNumCentr = '00' WHERE MedRefID = 3002");
    EXPECT_EQ(refusal([&] { remarks.saveNotes({false, 300, "00", 3001}, "mine", ""); }),
              "The tumor shown with sequence 00 of case ID 300 has been given sequence 02 by another user since it "
              "was shown.");
    EXPECT_EQ(refusal([&] { remarks.notes({false, 300, "00", 3001}); }),
              "The tumor shown with sequence 00 of case ID 300 has been given sequence 02 by another user since it "
              "was shown.");
    // Tumour 3001 is not in case 301, so it counts as no longer existing under that case.
    EXPECT_EQ(refusal([&] { remarks.saveNotes({false, 301, "02", 3001}, "mine", ""); }),
              "The tumor (sequence 02) of case ID 301 no longer exists.");
    // None of the refusals wrote anything, and all remarks stay null.
    EXPECT_EQ(core::testing::rowsText(conn(), {"SELECT MedRefID, SeqNumCentr, REMARKS FROM MEDICALSUM ORDER BY MedRefID"}),
              "3001|02|<null>|\n3002|00|<null>|\n--\n");
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(refusal([&] { remarks.notes({true, 301, {}}); }), "Case ID 301 no longer exists.");
}

} // namespace

QUENDLE_DB_TEST(PendingRemarksTest);
