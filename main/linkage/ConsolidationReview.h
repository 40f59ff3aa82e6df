#pragma once

// The review of one consolidation run of the logic engine: the audited fields with their
// existing, incoming and new values, each field's step log, the values the reviewer picks or
// types, and Accept, Reject and the printout. The window (frmLogGrid) shows this and nothing more.

#include "main/linkage/LinkageCalls.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class RecordObject;
}

namespace quendle::linkage {

// "<<Review>>": the new value of a field the engine left to the reviewer.
inline constexpr char kReviewMark[] = "<<Review>>";

// One row of the result grid.
struct ReviewRow {
    QString fieldName;
    QString existing;
    QString incoming;
    QString newValue;     // the engine's value, the review mark, or the reviewer's value
    std::int64_t fieldId = 0; // lngAuditConsolidationFieldID
    QString disposition;  // the engine's code (0 differs, 1 same, 2 review); "-1" once set by the reviewer
};

// The steps grid of one field: the titles of its log row 1 and its other rows in row order,
// with the first cell rewritten to name the record (by row number, not by searching the text).
struct StepsGrid {
    QStringList titles;
    std::vector<QStringList> rows;
    std::vector<bool> otherTumour; // the row's abstract belongs to another tumour of the case
    int helpColumn = -1;
    int commentColumn = -1;
};

class ConsolidationReview {
public:
    struct Run {
        std::int64_t aid = 0; // the engine's consolidation log id
        std::int64_t patientId = 0;
        std::int64_t medRefId = 0;
        std::int64_t absRefId = 0;
        QString linkageResult; // "NEW" hides the tumour fields
        // The case as the engine's run read it and left it (its values written, staged); without
        // it the review reads the case when it loads.
        std::optional<CaseItems> caseAsRead;
    };
    ConsolidationReview(std::shared_ptr<db::Connection> log, Run run);

    // Reads the run's audited fields in field-name order. A field the data dictionary does not
    // know is shown ("Error in LoadFieldsinGrid.") and left out. Raises AppError 125 when there
    // is no log connection. The case as the review read it is the run's (else read now, once).
    void load();
    const Run& run() const { return m_run; }
    const std::vector<ReviewRow>& rows() const { return m_rows; }

    // The directive string of a row's field (empty when its audit row is gone).
    QString directives(int row) const;
    // The field's step log. Raises AppError 205 ("Title Row not found.") without a title row.
    StepsGrid steps(int row) const;

    // The reviewer takes the existing (column 1) or incoming (column 2) value.
    void pick(int row, int column);
    // The reviewer types a value (stored in capitals). The review mark cannot be stored: false.
    bool type(int row, const QString& text);
    bool isComplete() const;
    bool csItemChanged() const { return m_csItemChanged; }

    // Accept writes the reviewed values with their audit rows and files or holds the abstract
    // (see the comments in the source). Returns whether the review is finished (the window closes).
    // Accept writes only while it holds the abstract, which must still await this review, its case
    // and its tumour: a record another user holds is refused with the window left open; one
    // another user disposed of or deleted ends the review with nothing written. It writes only over
    // the case as the review read it: an item it covers (one it sets or keeps) that another user
    // changed and saved since refuses it, nothing written, and ends the review; the abstract stays
    // pending for the engine to run again on the stored case. The same for the abstract changed
    // since Accept read it, and for the duplicate a void stands on no longer filed as it was found.
    // The case's values are saved before the duplicate and edits questions (no question waits inside
    // a write transaction): a refusal or failure after that says they stay saved and what was not
    // done to the abstract, never that nothing was saved.
    bool accept();
    // Sends the abstract back to pending for consolidation (Status2 8). It writes the abstract
    // alone and holds only that, refused as Accept is when the abstract is held, disposed of or
    // gone. Returns whether the window closes.
    bool reject();

    // Writes the printout ("Consolidation Results.txt") to path. Raises on failure.
    void writePrintout(const QString& path) const;

private:
    void markChanged(int row);

    std::shared_ptr<db::Connection> m_log;
    Run m_run;
    std::vector<ReviewRow> m_rows;
    CaseItems m_caseAsRead; // what Accept writes over; its own saves are taken in
    bool m_csItemChanged = false;
};

// The patient's and the tumour's items (of their current rows), in stored form.
CaseItems ReadCaseItems(dataobjects::RecordObject& patient, dataobjects::RecordObject& tumor);

// Whether an item feeds collaborative staging: the staging inputs 2800-2930, histology (522),
// primary site (400), and the date of diagnosis (390) from 2004 on.
bool IsCSTriggerItem(int itemNumber, const QString& dxDate);

// Whether the run audited any field in tblAuditConsolidationFields on the log database.
bool RunAuditedFields(db::Connection& log, std::int64_t aid);

// Opens the review of a run (ShowLog): nothing when the run audited no field. A failure is
// shown ("Source: ... ShowLog ..."). caseAsRead: the case as the run left it (Run::caseAsRead).
void ShowLog(std::int64_t aid, std::int64_t patientId, std::int64_t medRefId, std::int64_t absRefId, int mode,
             std::optional<CaseItems> caseAsRead = std::nullopt);

// The linkage result of the run that last asked for a review (frmLogGrid.m_strLinkageResult).
QString& reviewLinkageResult();

// Shows a finished printout to the user; tests replace it. The default opens the file in the text
// editor (core::RunNotepad: the one the settings name, a known one, else the desktop's opener).
// False when no program could be started to show it.
using PrintoutViewer = std::function<bool(const QString& path)>;
void setPrintoutViewer(PrintoutViewer viewer);
bool ShowPrintout(const QString& path);

} // namespace quendle::linkage
