#pragma once

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/Today.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/DbTest.h"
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
class CaseDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The main database's tables and delivered rows (no administrator password: hashing is slow).
        setup::applySchema(conn(), "main.sql");
        setup::applySchema(conn(), "main-rows.sql");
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
        core::resetCoreState();
        auto& s = core::coreState();
        s.gconMain = sharedConn();
        s.gstrUserID = "AB ";
        core::DataServices().setMainConnection(sharedConn());
        core::DataServices().setUserID("AB");
        core::SetTodayForTesting(QDate(2026, 3, 4));
        prompts = std::make_shared<ui::ScriptedPrompter>();
        ui::setPrompter(prompts);
    }
    void TearDown() override
    {
        ui::setPrompter(nullptr);
        core::SetTodayForTesting(std::nullopt);
        core::resetCoreState();
        DbTest::TearDown();
    }

    void addPatient(qint64 id, const QString& name, const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO PATIENTS (PatientID, NameX, LastName, FirstName) VALUES (?, ?, ?, ?)",
                       {id, name, name.section(',', 0, 0), name.section(',', 1, 1)});
        conn().execute("INSERT INTO PATIENTS_2 (PatientID, Race1) VALUES (?, '01')", {id});
        for (int p : projects)
            conn().execute("UPDATE PATIENTS SET Project" + QString::number(p) + " = -1 WHERE PatientID = ?", {id});
    }
    void addTumor(qint64 medRefId, qint64 patientId, const QVariant& seq, const QList<int>& projects = {})
    {
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr, PSITE) VALUES (?, ?, ?, 'C500')",
                       {medRefId, patientId, seq});
        conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID, Grade) VALUES (?, '1')", {medRefId});
        conn().execute("INSERT INTO MEDICALSUM_3 (MedRefID, Laterality) VALUES (?, '2')", {medRefId});
        for (int p : projects)
            conn().execute("UPDATE MEDICALSUM SET Project" + QString::number(p) + " = -1 WHERE MedRefID = ?", {medRefId});
    }
    void addAbstract(qint64 absRefId, qint64 patientId, qint64 medRefId, const QVariant& seq, int status1 = 103,
                     const QString& name = "DOE,JANE,A", const QString& repHosp = "H1")
    {
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, "
                       "StatusDate1, StatusDate2, NameX, RepHosp, AbstractLockedBy) "
                       "VALUES (?, ?, ?, ?, ?, 5, '20200101', '20200101', ?, ?, 'XY')",
                       {absRefId, patientId, medRefId, seq, status1, name, repHosp});
    }
    qint64 count(const QString& sql, const QVariantList& params = {})
    {
        return conn().count(sql, params);
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return conn().scalar(sql, params);
    }
    // A fingerprint of every case and log table, to compare before and after a failure.
    QString snapshot()
    {
        QString out;
        for (const char* q : {"SELECT PatientID, NameX FROM PATIENTS ORDER BY PatientID",
                              "SELECT PatientID FROM PATIENTS_2 ORDER BY PatientID",
                              "SELECT MedRefID, PatientID, SeqNumCentr FROM MEDICALSUM ORDER BY MedRefID",
                              "SELECT MedRefID FROM MEDICALSUM_2 ORDER BY MedRefID",
                              "SELECT MedRefID FROM MEDICALSUM_3 ORDER BY MedRefID",
                              "SELECT AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, StatusDate1, "
                              "AbstractLockedBy FROM ABSTRACTS ORDER BY AbsRefID",
                              "SELECT RekeyID, ActionCode FROM REKEYLOG ORDER BY RekeyID",
                              "SELECT ZURLogID FROM ICULOG ORDER BY ZURLogID",
                              "SELECT BaseIDName, BaseID FROM BaseIDs ORDER BY BaseIDName"}) {
            auto rs = db::Recordset::open(conn(), q);
            for (; !rs.eof(); rs.moveNext()) {
                for (int i = 0; i < rs.fieldCount(); ++i)
                    out += (rs.value(i).isNull() ? QString("<null>") : rs.value(i).toString()) + "|";
                out += "\n";
            }
            out += "--\n";
        }
        return out;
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

    std::shared_ptr<ui::ScriptedPrompter> prompts;
};

} // namespace quendle::records::testkit
