#pragma once

#include "logic_engine/interface/DbRulesData.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace quendle::fennick {

// The three linkage audit tables.
enum class AuditTable { Abstracts, Tumors, ReportingHospitals };

// Writes the audit rows of linkage runs on the linkage-rules connection with statements kept
// prepared. A run's inserts and updates form one transaction of that connection (joined when
// one is already open there), outside any transaction of the caller's main connection.
class AuditWriter {
public:
    explicit AuditWriter(PreparedStatements& statements);

    static QString tableName(AuditTable t);
    static QString keyColumn(AuditTable t);
    // Rows with the table's columns and no row.
    customlogic::Table emptyRows(AuditTable t);

    void begin();
    // Commits what was written (also after a failure of the run: the rows stay as its record).
    void end();
    // Inserts row r and stores the key the database gave it in the row.
    std::int64_t insert(AuditTable t, customlogic::Table& rows, int r);
    // Writes every column of row r back to its row (by the key in the row).
    void update(AuditTable t, const customlogic::Table& rows, int r);

private:
    struct Shape {
        QStringList columns; // catalog spelling, key excluded
        QString insertSql;
        QString updateSql;
    };
    const Shape& shape(AuditTable t);
    QVariantList values(AuditTable t, const Shape& s, const customlogic::Table& rows, int r) const;

    PreparedStatements& m_sql;
    std::array<std::unique_ptr<Shape>, 3> m_shapes;
    bool m_own = false;
};

} // namespace quendle::fennick
