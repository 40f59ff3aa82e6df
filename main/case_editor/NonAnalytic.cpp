/*
 * Database work of the non-analytic abstract window: lists of abstracts by project or with Status1
 * 97, the project pick list, loading one abstract into the field grid and outline, and saving the
 * grid's changed rows back. The abstract lists share fillAbstractList, which writes name-and-id
 * lines and reports progress. LoadAbstractRecord splits REMARKS into caseEditorState's text items,
 * which SaveAbstractGrid later joins and writes back only when one differs. The save runs in a
 * transaction after locking the abstract's rows, and on any failure restores the record object to
 * its row as read before rethrowing.
 */
#include "main/case_editor/NonAnalytic.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/CaseLoad.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LockOrder.h"
#include "main/core/Rights.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/records/CaseLog.h"
#include "main/records/NameKey.h"
#include "main/records/WriteHold.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QHash>
#include <cmath>

namespace quendle::case_editor {

using dataobjects::FieldValue;

namespace {

QString projectColumn(std::int64_t n)
{
    // 3 gives "Project3", one of the twenty flag columns Project1 to Project20.
    return "Project" + QString::number(n);
}

bool isProjectNumber(std::int64_t n)
{
    // The range of those flag columns; numbers outside it never become a column name in SQL.
    return n >= 1 && n <= 20;
}

// Fills the list from the rows (NameX, AbsRefID) when there are any; the bar advances by whole
// percent, halves to the even neighbour.
int fillAbstractList(db::Recordset& rs, std::vector<ListLine>& list, const ListProgress& progress)
{
    const int n = rs.recordCount();
    // With no rows the list is left as it was and 0 is returned.
    if (n == 0)
        return 0;
    list.clear();
    if (progress)
        progress(0);
    int shown = 0;
    for (int i = 1; !rs.eof(); rs.moveNext(), ++i) {
        const std::int64_t id = rs.integer("AbsRefID");
        list.push_back({rs.text("NameX").left(15) + "\t" + QString::number(id), id});
        // nearbyint in the default rounding mode sends halves to even: with n 8, row 1 is 12.5 and
        // shows 12; with n 3, rows give 33, 67 and 100.
        const int percent = int(std::nearbyint(double(i) * 100.0 / n));
        // Progress is reported only when the whole percent changes.
        if (percent != shown && progress)
            progress(percent);
        shown = percent;
    }
    // -1 tells the caller the fill has ended.
    if (progress)
        progress(-1);
    return n;
}

QString orderByName(db::Connection& conn)
{
    return " ORDER BY " + conn.dialect().orderTerm("NameX") + ", AbsRefID";
}

// Whether a text item says something other than the abstract's REMARKS as read (or as last
// saved): blanks aside, and whatever form the stored text has (empty, joined, a record text).
bool textsChanged(const dataobjects::Abstracts& abstracts, const dataobjects::TextItems& texts,
                  const dataobjects::NAACCRInfo& layout)
{
    dataobjects::TextItems stored;
    layout.SplitTextFields(abstracts.Fields("REMARKS").value_or(QString()), stored);
    for (int j = 1; j <= layout.TextFieldCount(); ++j) {
        const auto i = std::size_t(layout.TextFieldIndex(j));
        // Separators inside a typed item become spaces before the comparison, so an item cannot
        // split the stored text differently.
        QString typed = texts[i];
        typed.replace(dataobjects::NAACCRInfo::TextSeparator, QLatin1Char(' '));
        if (core::TrimBlanks(typed) != core::TrimBlanks(stored[i]))
            return true;
    }
    return false;
}

} // namespace

int LoadProjectAbstracts(db::Connection& conn, std::vector<ListLine>& list, std::int64_t projectId,
                         bool ignorePriority, const ListProgress& progress)
{
    ui::ShowHourglass();
    core::TickActivity();
    auto project = db::Recordset::open(conn, "SELECT ProjectType, ProjectPriority FROM PROJECTS WHERE ProjectID = ?",
                                       {qint64(projectId)});
    // An unknown project or a number outside 1 to 20 stops the load with a message and returns 0,
    // leaving the list untouched.
    if (project.eof() || !isProjectNumber(projectId)) {
        ui::prompter().msgBox("Unable to identify project.  Pending load is terminated.", ui::Buttons::OK,
                              ui::Icon::Critical);
        ui::ShowDefaultPointer();
        return 0;
    }
    // Status1 98 rows flagged -1 in this project's column.
    QString sql = "SELECT NameX, AbsRefID FROM ABSTRACTS WHERE Status1 = 98 AND " + projectColumn(projectId) + " = -1";
    if (!ignorePriority) {
        core::TickActivity();
        // Same-type projects with a lower ProjectPriority value outrank this one; for example,
        // with project 3 at priority 1, a project at priority 2 adds "AND COALESCE(Project3, 0) <>
        // -1".
        auto higher = db::Recordset::open(conn,
                                          "SELECT ProjectID FROM PROJECTS WHERE ProjectType = ? AND ProjectPriority < ? "
                                          "ORDER BY ProjectID",
                                          {project.integer("ProjectType"), project.integer("ProjectPriority")});
        for (; !higher.eof(); higher.moveNext()) {
            const std::int64_t other = higher.integer("ProjectID");
            // A Null flag is no membership: it must not hide the abstract.
            if (isProjectNumber(other))
                sql += " AND COALESCE(" + projectColumn(other) + ", 0) <> -1";
        }
    }
    core::TickActivity();
    auto rs = db::Recordset::open(conn, sql + orderByName(conn));
    return fillAbstractList(rs, list, progress);
}

int LoadVoidedAbstracts(db::Connection& conn, std::vector<ListLine>& list, const ListProgress& progress)
{
    core::TickActivity();
    // Status1 97 rows, in the same name-then-id order as the project lists.
    auto rs = db::Recordset::open(conn, "SELECT NameX, AbsRefID FROM ABSTRACTS WHERE Status1 = 97" + orderByName(conn),
                                  {});
    return fillAbstractList(rs, list, progress);
}

void FillProjectList(db::Connection& conn, std::vector<ListLine>& list, int projectType)
{
    // Cleared first, so a type with no projects yields an empty list; each line carries the
    // ProjectID.
    list.clear();
    core::TickActivity();
    auto rs = db::Recordset::open(conn,
                                  "SELECT ProjectID, ProjectName FROM PROJECTS WHERE ProjectType = ? "
                                  "ORDER BY ProjectPriority, ProjectID",
                                  {projectType});
    for (; !rs.eof(); rs.moveNext())
        list.push_back({rs.text("ProjectName"), rs.integer("ProjectID")});
}

std::unique_ptr<dataobjects::Abstracts> LoadAbstractRecord(dataobjects::RecordObjectFactory& factory,
                                                           core::FieldGrid& grid, std::int64_t absRefId)
{
    auto abstracts = factory.GetAbstracts(absRefId, -1, -1);
    auto& s = caseEditorState();
    abstracts->SetDisplayValues(false);
    // A missing row splits from empty text, so the state's text items are still reset.
    const QString remarks = abstracts->IsEOF() ? QString() : abstracts->Fields("REMARKS").value_or(QString());
    factory.GetNAACCRInfo()->SplitTextFields(remarks, s.gstrAbstractTexts);
    // The grid and caseEditorState's project flags are filled from the same row.
    LoadAbstractGrid(*abstracts, grid, true, *factory.GetNAACCRInfo(), &s.gblnProjectFlags);
    // The caller keeps the object; SaveAbstractGrid later writes through it.
    return abstracts;
}

int LoadAbstractOutline(db::Connection& conn, std::int64_t absRefId, std::vector<OutlineLine>& outline)
{
    const QString id = QString::number(absRefId);
    // Id 0 is rejected before any query runs.
    if (absRefId == 0) {
        ui::prompter().msgBox("Case number " + id + " not found.", ui::Buttons::OK, ui::Icon::Critical,
                              "Load Case Outline");
        return kLoadFailed;
    }
    try {
        core::TickActivity();
        QStringList flags;
        for (int n = 1; n <= 20; ++n)
            flags << projectColumn(n);
        auto rs = db::Recordset::open(conn,
                                      "SELECT NameX, LastName, FirstName, MiddleName, RepHosp, SeqNumCentr, Psite, " +
                                          flags.join(", ") + " FROM ABSTRACTS WHERE AbsRefID = ?",
                                      {qint64(absRefId)});
        if (rs.eof()) {
            ui::prompter().msgBox("No abstract found for abstract ID " + id + ".", ui::Buttons::OK, ui::Icon::Critical,
                                  "Load Abstract Outline");
            return kLoadFailed;
        }
        // false brings in projects of both types.
        const auto projects = ProjectNames(conn, false);
        outline.clear();
        // The name line comes first, then one line per flagged and known project, then the
        // hospital line.
        outline.push_back({id + " - " + core::TrimBlanks(rs.text("LastName")) + "," +
                               core::TrimBlanks(rs.text("FirstName")) + "," + rs.text("MiddleName").left(1),
                           0, 0});
        for (int n = 1; n <= 20; ++n) {
            // A project number missing from ProjectNames is skipped even when its flag is set.
            if (rs.integer(projectColumn(n)) == -1 && projects.contains(n))
                outline.push_back({"{" + projects.value(n) + "}", 1, -1});
        }
        const auto hosp = rs.optionalText("RepHosp");
        outline.push_back({"H: " + (hosp ? LeadingNumberText(*hosp) : QString()) + ", TumSeq: " +
                               rs.text("SeqNumCentr") + " - " + rs.text("Psite"),
                           1, 1});
        return kLoadOk;
    } catch (const AppError& e) {
        ui::prompter().msgBox("Error loading abstract outline\r\n" + e.description() + "(" +
                                  QString::number(e.number()) + ")",
                              ui::Buttons::OK, ui::Icon::Critical, "Quendle");
        return kLoadFailed;
    }
}

void SaveAbstractGrid(dataobjects::Abstracts& abstracts, const core::FieldGrid& grid,
                      const dataobjects::NAACCRInfo& layout, const std::function<void(const QString&, int)>& progress)
{
    const auto report = [&](const QString& status, int percent) {
        if (progress)
            progress(status, percent);
    };
    ui::HourglassGuard hourglass;
    report(" Saving Abstract ...", 0);
    // The row as read, kept so any failure can put the object back.
    const auto asRead = abstracts.KeepRow();
    db::Transaction tx(records::mainConnection());
    try {
        abstracts.SetDisplayValues(false);
        // Read with display values off, Null as "0", and trimmed, so " 4512 " gives "4512".
        const QString absRefId = QString::number(abstracts.Fields("ABSREFID").value_or("0").trimmed().toLongLong());
        // The abstract's case, then the abstract: the one lock order.
        core::LockAbstractRows(records::mainConnection(), absRefId.toLongLong());
        abstracts.SetDisplayValues(true);
        // Grid row 0 is the header; rows 1 to rows() - 1 are fields.
        const int total = grid.rows() - 1;
        int percent = 0;
        for (int r = 1; r <= total; ++r) {
            // Only rows marked 1 in the Changed column are written.
            if (grid.text(r, core::FieldGridColumn::Changed).trimmed().toInt() != 1)
                continue;
            const int index = int(std::int16_t(grid.text(r, core::FieldGridColumn::Index).trimmed().toInt()));
            // Fields the abstract record does not own are left alone.
            if (!abstracts.IsOwnField(index))
                continue;
            if (percent < 99) {
                // Progress follows the row's position, so skipped rows still advance it: with
                // total 200, row 50 reports 25; reporting stops once it reaches 99.
                percent = int(std::nearbyint(double(r) / total * 100));
                report({}, percent);
            }
            const QString name = abstracts.FieldName(index).trimmed();
            const QString value = grid.text(r, core::FieldGridColumn::Value);
            // The key is never written from the grid.
            if (name.toUpper() == "ABSREFID")
                continue;
            // The facility date takes today, whatever the grid holds: a stamp.
            const bool today = name.toUpper() == "DATEFACUPDATED";
            abstracts.SetDisplayValues(!today);
            const QString newValue = today ? records::todayStored() : value;
            // No audit rows here: unlike Update Case's save, this window's changes leave no trace in
            // ICULOG.
            const FieldValue current = abstracts.Fields(index);
            // A field is written only when it is Null or differs, so unchanged values stay out of
            // the update.
            if (!current || *current != newValue) {
                if (today)
                    abstracts.SetStamp(name, newValue);
                else
                    abstracts.SetField(index, newValue);
            }
            abstracts.SetDisplayValues(true);
        }
        abstracts.SetDisplayValues(false);
        // NAMEX is rebuilt from the record at every save.
        abstracts.SetField("NAMEX", records::nameKey(abstracts));
        auto& s = caseEditorState();
        // gstrRemarks is refreshed even when REMARKS is not written.
        s.gstrRemarks = layout.JoinTextFields(s.gstrAbstractTexts);
        // The joined text is written only when a text says something new: rewritten in another
        // form at every save, it would refuse another user's save of any item.
        if (textsChanged(abstracts, s.gstrAbstractTexts, layout))
            abstracts.SetField(
                "REMARKS", core::TrimBlanks(s.gstrRemarks).isNull() ? QString("") : core::TrimBlanks(s.gstrRemarks));
        abstracts.Update();
        abstracts.SetDisplayValues(true);
        tx.commit();
    } catch (const AppError& e) {
        // As read again, also when only the commit failed: the next save compares with the
        // stored values, not with values that were never stored.
        abstracts.RestoreRow(asRead);
        abstracts.SetDisplayValues(true);
        // A conflict with another user's save becomes AbstractChanged for this abstract; any other
        // error is rethrown unchanged.
        if (records::ChangedSinceRead(e))
            throw records::AbstractChanged(abstracts.Fields("ABSREFID").value_or("0").trimmed().toLongLong());
        throw;
    } catch (...) {
        // Non-AppError failures also restore the row as read before they propagate.
        abstracts.RestoreRow(asRead);
        abstracts.SetDisplayValues(true);
        throw;
    }
    // " Ready" at 100, then -1 to end the progress display.
    report(" Ready", 100);
    report(" Ready", -1);
}

} // namespace quendle::case_editor
