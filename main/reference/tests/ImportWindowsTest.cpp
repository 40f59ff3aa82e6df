/*
 * Drives the hospital and doctor import windows through their buttons, with the scripted prompter
 * answering each file dialog. The tests check the labels that Select fills, the omitted-record
 * list, the rows stored, and the messages for a wrong-length, missing or cancelled file. Each test
 * first writes its fixed-width record files into the fixture's directory.
 */
#include "main/reference/ImportWindows.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using namespace quendle;
using namespace quendle::reference;

class ImportWindowsDb : public reference::testing::ReferenceDb {
protected:
    ui::ScriptedPrompter prompter;
};

TEST_P(ImportWindowsDb, HospitalFileChosenAndImported)
{
    // Each record is a 15-byte code field plus an 88-byte rest, 103 bytes before CRLF. The code
    // "0000000012" is stored as "12", and the record coded "12A" is the one omitted, listed as
    // name, tab, code.
    const QByteArray good = QByteArray("0000000012").leftJustified(15, ' ') + QByteArray("NORTH").leftJustified(88, ' ');
    const QByteArray bad = QByteArray("12A").leftJustified(15, ' ') + QByteArray("SOUTH").leftJustified(88, ' ');
    const QString path = writeFile("h.txt", good + "\r\n" + bad + "\r\n");
    frmHPImport w(conn(), prompter);
    w.show();
    // No file has been selected yet, so Import does nothing and the table stays empty.
    w.cmdImport->click(); // no file chosen: nothing
    EXPECT_EQ(conn().count("SELECT 1 FROM HOSPCODES"), 0);
    prompter.answerFile(path);
    w.cmdSelect->click();
    EXPECT_EQ(w.lblTotal->text(), " 2");
    EXPECT_EQ(w.lblCrLf->text(), " Yes");
    EXPECT_EQ(w.lblFileName->text(), " " + path);
    w.cmdImport->click();
    EXPECT_EQ(w.lblOmit->text(), "1");
    ASSERT_EQ(w.lstOmit->count(), 1);
    EXPECT_EQ(w.lstOmit->item(0)->text(), "SOUTH\t12A");
    EXPECT_EQ(conn().scalar("SELECT value FROM HOSPCODES").toString(), "12");

    // A file of the wrong length is refused and the labels stay empty.
    prompter.answerFile(writeFile("bad.txt", good + "x"));
    w.cmdSelect->click();
    EXPECT_EQ(prompter.lastMessage().text(),
              dir.filePath("bad.txt") + " has wrong length for record size.  Hospital file import terminated.");
    EXPECT_EQ(prompter.lastMessage().title(), "Hospital Import");
    EXPECT_TRUE(w.lblFileName->text().isEmpty());
    // Cancelling the dialog changes nothing.
    prompter.answerFile(QString());
    w.cmdSelect->click();
    EXPECT_TRUE(w.lblTotal->text().isEmpty());
}

TEST_P(ImportWindowsDb, DoctorFileImported)
{
    QByteArray file;
    for (int i = 0; i < 3; ++i)
        file += (QByteArray("DR") + QByteArray::number(i)).leftJustified(8, ' ') + QByteArray("LAST").leftJustified(276, ' ') + "\r\n";
    const QString path = writeFile("d.txt", file);
    frmDQImport w(conn(), conn(), prompter);
    w.show();
    prompter.answerFile(path);
    w.cmdSelect->click();
    EXPECT_EQ(w.lblTotal->text(), " 3");
    EXPECT_EQ(w.lblCrLf->text(), " Yes");
    w.cmdImport->click();
    EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY WHERE LASTNAME = 'LAST'"), 3);
    EXPECT_EQ(w.pnlStatus->format(), "Import completed.");
    // A path with no file behind it is refused at Select, and the message names the path.
    prompter.answerFile(dir.filePath("missing.txt"));
    w.cmdSelect->click();
    EXPECT_EQ(prompter.lastMessage().text(), "Unable to open " + dir.filePath("missing.txt") + ".  DQS file import terminated.");
}

QUENDLE_DB_TEST(ImportWindowsDb);
