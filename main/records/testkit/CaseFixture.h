#pragma once

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/Today.h"
#include "main/core/testkit/RegistryTest.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QStringList>
#include <memory>

namespace quendle::records::testkit {

inline QString projectColumnsDdl(const QString& type = "SMALLINT DEFAULT 0")
{
    QStringList cols;
    for (int n = 1; n <= 20; ++n)
        cols << "Project" + QString::number(n) + " " + type;
    return cols.join(", ");
}

// A main registry database with small case tables (the columns these routines use), gconMain
// set to it, a signed-on user, a fixed today and a scripted prompter.
class CaseDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        core::testing::applyMainSchema(conn());
        conn().executeScript(conn().dialect().expandSchema(
            "CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY, NameX VARCHAR(60), LastName VARCHAR(40), "
            "FirstName VARCHAR(40), MiddleName VARCHAR(40), SOUNDEX VARCHAR(4), REMARKS TEXT, DATECREATED VARCHAR(8), "
            "DatePtUpdated VARCHAR(8), CaseLockedBy VARCHAR(3), CaseLockedTime @TIMESTAMP@, " +
            projectColumnsDdl() +
            ");"
            "CREATE TABLE PATIENTS_2 (PatientID BIGINT PRIMARY KEY, Race1 VARCHAR(2));"
            "CREATE TABLE MEDICALSUM (MedRefID BIGINT PRIMARY KEY, PatientID BIGINT, SeqNumCentr VARCHAR(2), "
            "PSITE VARCHAR(4), DATECREATED VARCHAR(8), DateTumUpdated VARCHAR(8), " +
            projectColumnsDdl() +
            ");"
            "CREATE TABLE MEDICALSUM_2 (MedRefID BIGINT PRIMARY KEY, Grade VARCHAR(1));"
            "CREATE TABLE MEDICALSUM_3 (MedRefID BIGINT PRIMARY KEY, Laterality VARCHAR(1));"
            "CREATE TABLE ABSTRACTS (AbsRefID BIGINT PRIMARY KEY, PatientID BIGINT, MedRefID BIGINT, "
            "SeqNumCentr VARCHAR(2), Status1 INTEGER, Status2 INTEGER, StatusDate1 VARCHAR(8), StatusDate2 VARCHAR(8), "
            "NameX VARCHAR(60), RepHosp VARCHAR(10), HeldFor VARCHAR(3), DateFacUpdated VARCHAR(8), "
            "AbstractLockedBy VARCHAR(3), AbstractLockedT @TIMESTAMP@, " +
            projectColumnsDdl() + ");"));
        useAsMain();
        signOn("AB");
        fixToday();
        scriptPrompts();
    }

    void addPatient(qint64 id, const QString& name, const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO PATIENTS (PatientID, NameX, LastName, FirstName) VALUES (?, ?, ?, ?)",
                       {id, name, name.section(',', 0, 0), name.section(',', 1, 1)});
        conn().execute("INSERT INTO PATIENTS_2 (PatientID, Race1) VALUES (?, '01')", {id});
        core::testing::flagProjects(conn(), "PATIENTS", "PatientID", id, projects);
    }
    void addTumor(qint64 medRefId, qint64 patientId, const QVariant& seq, const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr, PSITE) VALUES (?, ?, ?, 'C500')",
                       {medRefId, patientId, seq});
        conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID, Grade) VALUES (?, '1')", {medRefId});
        conn().execute("INSERT INTO MEDICALSUM_3 (MedRefID, Laterality) VALUES (?, '2')", {medRefId});
        core::testing::flagProjects(conn(), "MEDICALSUM", "MedRefID", medRefId, projects);
    }
    void addAbstract(qint64 absRefId, qint64 patientId, qint64 medRefId, const QVariant& seq, int status1 = 103,
                     const QString& name = "DOE,JANE,A", const QString& repHosp = "H1")
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, "
                       "StatusDate1, StatusDate2, NameX, RepHosp, AbstractLockedBy) "
                       "VALUES (?, ?, ?, ?, ?, 5, '20200101', '20200101', ?, ?, 'XY')",
                       {absRefId, patientId, medRefId, seq, status1, name, repHosp});
    }
    // A fingerprint of every case and log table, to compare before and after a failure.
    QString snapshot()
    {
        return core::testing::rowsText(conn(),
                                       {"SELECT PatientID, NameX FROM PATIENTS ORDER BY PatientID",
                                        "SELECT PatientID FROM PATIENTS_2 ORDER BY PatientID",
                                        "SELECT MedRefID, PatientID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID",
                                        "SELECT MedRefID FROM MEDICALSUM_2 ORDER BY MedRefID",
                                        "SELECT MedRefID FROM MEDICALSUM_3 ORDER BY MedRefID",
                                        "SELECT AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, "
                                        "StatusDate1, AbstractLockedBy FROM ABSTRACTS ORDER BY AbsRefID",
                                        "SELECT RekeyID, ActionCode FROM REKEYLOG ORDER BY RekeyID",
                                        "SELECT ZURLogID FROM ICULOG ORDER BY ZURLogID",
                                        "SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName"});
    }
    // The description of the newest REKEYLOG row with that action code.
    QString rekeyText(int actionCode)
    {
        return value("SELECT ActionDescription FROM REKEYLOG WHERE ActionCode = ? ORDER BY RekeyID DESC",
                     {actionCode})
            .toString();
    }
    // Makes the next log key fail: the counter row is gone.
    void dropCounter(const QString& name) { conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = ?", {name}); }
};

} // namespace quendle::records::testkit
