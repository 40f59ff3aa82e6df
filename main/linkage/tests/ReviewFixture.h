/*
 * Sets up a database fixture for the consolidation review. On top of the linkage-run database it
 * builds the engine's two audit tables in a separate linkage-rules database. It fills them with
 * audit 4242's four fields and the step grids of two of them, and puts case 55's tumours and
 * abstracts in the states the review reads. SetUp swaps the pending-window hooks and the
 * case-editor call for recorders that append readable lines to window, so tests can check what the
 * review asked of the pending window. review() builds and loads a review of audit 4242, and
 * queue() stores prompt answers ahead of time.
 */
#pragma once

#include "main/edits/EditState.h"
#include "main/linkage/ConsolidationReview.h"
#include "main/linkage/tests/LinkageRunFixture.h"

namespace quendle::linkage::testing {

// Case 55 with abstract 7002 filed under tumour 501 and pending for consolidation (103/8), a
// linkage-rules database holding one consolidation audit (4242) of four fields, and the
// pending window's calls recorded.
class ReviewDb : public LinkageRunDb {
protected:
    void SetUp() override
    {
        // The base setup runs first, because db(), conn() and the case helpers used below come
        // from it.
        LinkageRunDb::SetUp();
        logDb = db::Connection::connect(db().extraDatabase("linkage"));
        // The engine's two audit tables, as the linkage-rules database holds them.
        logDb->executeScript(logDb->dialect().expandSchema(
            "CREATE TABLE tblAuditConsolidationFields (lngAuditConsolidationFieldID @IDENTITY@, lngAID BIGINT NOT NULL, "
            "strFieldName VARCHAR(64), strDisposition VARCHAR(10), strDirectives TEXT, strConsolidatedValue TEXT, "
            "strExistingValue TEXT, strIncomingValue TEXT, dtmDateStamp @TIMESTAMP@);"
            "CREATE TABLE tblAuditConsolidationGrid (lngAuditConsolidationGridID @IDENTITY@, "
            "lngAuditConsolidationFieldID BIGINT NOT NULL, intRow INTEGER NOT NULL, strColumnData TEXT, "
            "dtmDateStamp @TIMESTAMP@, lngAID BIGINT NOT NULL);"));
        // Points the program-wide linkage-rules connection at this database, so code that reads
        // gconLinkageRules sees the audit rows written below.
        core::coreState().gconLinkageRules = logDb;
        makeCase();
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 8, MedRefID = 501 WHERE AbsRefID = 7002");
        // A second tumour 502 and its abstract 7003 back the "2\r\n7003" step row of field 12.
        addTumor(502, 55, "01");
        addAbstract(7003, 55, 502, "01", 102, 0, {{"RepHosp", "0000000044"}});
        // The arguments run existing, incoming, consolidated, disposition, directives, which is
        // not the column order of the INSERT. Field 12 has an empty consolidated value, and field
        // 13 has every value empty.
        addField(11, "FirstName", "JANE", "JOANNA", "JOANNA", "0", "KnownOverUnknown;MostRecent");
        addField(12, "Laterality", "1", "2", "", "2", "Hierarchy");
        addField(13, "Temp501", "", "", "", "0", "");
        addField(14, "PSite", "C500", "C500", "C500", "1", "MostFrequent");
        // Each string is one grid row, numbered from 0 in list order: row 0 holds notes, row 1 the
        // tab-separated titles, and later rows start with a label and an abstract id split by
        // CRLF. Field 12 gets one row more than field 11, and fields 13 and 14 get none.
        addSteps(11, {"note a; note b", "Abstract\tChosen\tFirstName\tComment\tClick for Help", "Existing\r\nP=55\t\tJANE\t\t",
                      "Incoming\r\n7002\tX\tJOANNA\tthe most recent\t10012,10013", "1\r\n7001\t\tJANE\t\t"});
        addSteps(12, {"", "Abstract\tChosen\tLaterality\tComment\tClick for Help", "Existing\r\nM=501\t\t1\t\t",
                      "Incoming\r\n7002\t\t2\tconflict\t", "1\r\n7001\t\t1\t\t", "2\r\n7003\t\t9\t\t"});
        // Resets every hook before the recorders go in, so no callback of an earlier test is left.
        pendingWindowLink() = {};
        pendingWindowLink().SelectedIndex = [] { return 3; };
        // Only abstract 7002 has a row (3); any other id gives -1.
        pendingWindowLink().RowOf = [](std::int64_t absRefId) { return absRefId == 7002 ? 3 : -1; };
        pendingWindowLink().WorkedAbstract = [] { return std::int64_t(7002); };
        pendingWindowLink().PaintPending = [this](int row, int s2) { window << QString("paint %1 %2").arg(row).arg(s2); };
        pendingWindowLink().RemovePending = [this](int row) { window << QString("remove %1").arg(row); };
        pendingWindowLink().InitializeForm = [this](int type) { window << QString("init %1").arg(type); };
        // Records the box and returns boxAnswer, which is 1 unless a test changes it before the
        // box appears.
        pendingWindowLink().AddUpdateVoid = [this](const QString& m, const QString& first) {
            window << "box " + first + ": " + m;
            return boxAnswer;
        };
        setCaseEditorCall([this](std::int64_t p, std::int64_t a, std::int64_t m) {
            window << QString("case editor P%1 A%2 M%3").arg(p).arg(a).arg(m);
        });
        edits::editState().gstrConsolidatedConfig = "Consolidated checks";
    }
    void TearDown() override
    {
        // The hooks capture this, so they are cleared before the fixture goes away.
        pendingWindowLink() = {};
        edits::editState().gstrConsolidatedConfig.clear();
        reviewLinkageResult().clear();
        logDb.reset();
        LinkageRunDb::TearDown();
    }
    // Each call adds one field row to audit 4242 under the explicit id given, which addSteps then
    // uses as the field key.
    void addField(qint64 id, const QString& name, const QString& existing, const QString& incoming,
                  const QString& consolidated, const QString& disposition, const QString& directives)
    {
        logDb->execute("INSERT INTO tblAuditConsolidationFields (lngAuditConsolidationFieldID, lngAID, strFieldName, "
                       "strDisposition, strDirectives, strConsolidatedValue, strExistingValue, strIncomingValue) "
                       "VALUES (?, 4242, ?, ?, ?, ?, ?, ?)",
                       {id, name, disposition, directives, consolidated, existing, incoming});
    }
    void addSteps(qint64 fieldId, const QStringList& rows)
    {
        for (int r = 0; r < rows.size(); ++r)
            logDb->execute("INSERT INTO tblAuditConsolidationGrid (lngAuditConsolidationFieldID, intRow, "
                           "strColumnData, lngAID) VALUES (?, ?, ?, 4242)",
                           {fieldId, r, rows[r]});
    }
    // Builds a review of audit 4242 for case 55, tumour 501 and abstract 7002 with the given
    // linkage text. It calls load() before returning, so callers receive the rows already read.
    std::unique_ptr<ConsolidationReview> review(const QString& linkage = "CONSOLIDATE")
    {
        auto r = std::make_unique<ConsolidationReview>(
            logDb, ConsolidationReview::Run{4242, 55, 501, 7002, linkage, std::nullopt});
        r->load();
        return r;
    }
    // Answers are handed to prompts in the order given.
    void queue(std::initializer_list<ui::Answer> answers)
    {
        for (ui::Answer a : answers)
            prompts->answer(a);
    }

    std::shared_ptr<db::Connection> logDb;
    // Lines recorded by the hooks, for example "remove 3" for RemovePending(3).
    QStringList window;
    // The value AddUpdateVoid returns for any box it is asked to show.
    int boxAnswer = 1;
};

} // namespace quendle::linkage::testing
