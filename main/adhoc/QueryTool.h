#pragma once

#include "main/adhoc/RecordsetWriter.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::adhoc {

inline constexpr char16_t kQueryToolTitle[] = u"Quendle Database Query Tool";
inline constexpr char16_t kSelectOnly[] = u"You can only execute SELECT queries from this tool.";
inline constexpr char16_t kNoUpdates[] = u"No update queries are allowed.";

// The refusal of the query tool's first check on a statement's text, or an empty text when the
// statement may run. The check reads words anywhere in the text; what really keeps the tool from
// writing is the read-only executor the statement runs through.
QString QueryRefusal(const QString& sql);

// The query tool: one statement typed or loaded from a file, run read-only against the registry
// database, its result kept for the grid and for saving.
class QueryTool {
public:
    QueryTool(ui::Prompter& prompter, std::shared_ptr<db::Connection> connection,
              std::shared_ptr<const dataobjects::NAACCRInfo> layout);

    // Runs the statement: refusals and failures are shown, true when a new result is held.
    // A cancelled statement shows nothing and leaves the status "Cancelled".
    bool Run(const QString& sql);
    // Asks for a statement file; its text, or nothing when none was chosen or it cannot be read
    // (said in a message). The caption grows by "-" and the file's path.
    std::optional<QString> Open();

    const db::Recordset& result() const { return *m_result; }
    // The same result shared: a view showing it keeps it for as long as it shows it, whatever
    // becomes of the tool.
    std::shared_ptr<const db::Recordset> sharedResult() const { return m_result; }
    bool hasResult() const { return m_hasResult; }
    // The statement behind the shown result (what Save As runs again).
    const QString& recordSource() const { return m_recordSource; }
    const QString& status() const { return m_status; }
    const QString& caption() const { return m_caption; }

    // Save As: the statement behind the result is read afresh and written to the file in the
    // layout. Fixed columns use the column grid, seeded for the result unless it already holds
    // the result's fields (so edited positions are kept). Failures are shown; true when written.
    bool Save(const QString& fileName, SaveLayout layout, const QString& delimiterOrRecordType);

    // The column grid of the fixed-columns layout; it lives as long as the tool.
    std::vector<ColumnDef>& columns() { return m_columns; }
    // Seeds the column grid from the shown result (failures shown; false then).
    bool SetColumns();

    // Asked while a statement runs (Run and Save); true stops it. The window keeps itself
    // painted and offers Cancel through it.
    void setCancelRequested(std::function<bool()> cancelRequested) { m_cancelRequested = std::move(cancelRequested); }

private:
    void showFailure(const AppError& e, const QString& title);

    ui::Prompter& m_prompter;
    std::shared_ptr<db::Connection> m_connection;
    std::shared_ptr<const dataobjects::NAACCRInfo> m_layout;
    std::shared_ptr<const db::Recordset> m_result = std::make_shared<const db::Recordset>();
    bool m_hasResult = false;
    QString m_recordSource;
    QString m_status;
    QString m_caption = QString::fromUtf16(kQueryToolTitle);
    std::vector<ColumnDef> m_columns;
    std::function<bool()> m_cancelRequested;
};

} // namespace quendle::adhoc
