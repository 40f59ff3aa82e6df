#pragma once

#include "platform/db/StatementCache.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class Abstracts;
}

namespace quendle::linkage {

// The ImportDetail rows of one imported file: one row per record, written in the import's
// transaction. The project names are read once, when the writer is made.
class ImportDetailWriter {
public:
    // importId: the running import's IMPORTLOG row (giImportID). rows > 0 takes that many
    // DetailIDs from the "ImportDetail" counter in one write, joining the open transaction; each
    // row then uses the next of them, and a row beyond them takes its own from the counter.
    ImportDetailWriter(db::Connection& main, std::int64_t importId, std::int32_t rows = 0);

    // absRefId 0 writes the row of a voided record from its record text (name, abstractor and
    // date of diagnosis from fixed columns); any other writes the abstract's row as the object
    // holds it (stored forms), with the match score, which is then set back to 0. Failures are raised with
    // "ImportDetailRtn" after their source.
    void ImportDetailRtn(std::int64_t absRefId, dataobjects::Abstracts& abstract, const QString* record,
                         std::int32_t& giMatchScore);

private:
    std::int64_t nextDetailId();

    db::Connection& m_main;
    std::int64_t m_importId;
    std::int64_t m_nextId = 0; // the reserved DetailIDs still free: m_nextId..m_lastId
    std::int64_t m_lastId = -1;
    std::vector<std::pair<std::int64_t, QString>> m_projects; // ProjectID, ProjectName
    db::StatementCache m_statements;
};

} // namespace quendle::linkage
