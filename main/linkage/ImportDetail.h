#pragma once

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
    // importId: the running import's IMPORTLOG row (giImportID).
    ImportDetailWriter(db::Connection& main, std::int64_t importId);

    // absRefId 0 writes the row of a voided record from its record text (name, abstractor and
    // date of diagnosis from fixed columns); any other writes the abstract's row as the object
    // holds it (stored forms), with the match score, which is then set back to 0. Failures are raised with
    // "ImportDetailRtn" after their source.
    void ImportDetailRtn(std::int64_t absRefId, dataobjects::Abstracts& abstract, const QString* record,
                         std::int32_t& giMatchScore);

private:
    db::Connection& m_main;
    std::int64_t m_importId;
    std::vector<std::pair<std::int64_t, QString>> m_projects; // ProjectID, ProjectName
};

} // namespace quendle::linkage
