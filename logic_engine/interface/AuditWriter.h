#pragma once

#include "logic_engine/interface/DbRulesData.h"
#include "logic_engine/interface/SqlValues.h"

#include "platform/db/Transaction.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::fennick {

// The three linkage audit tables.
enum class AuditTable { Abstracts, Tumors, ReportingHospitals };

// Writes the audit rows of linkage runs on the linkage-rules connection with statements kept
// prepared. A run's inserts and updates form one unit of work on that connection (a savepoint
// of the transaction already open there, if any), outside any transaction of the caller's main
// connection.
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
    // Undoes what the open run wrote, without a word: its session was lost, and the rows with it.
    void abandon();
    // Inserts row r and stores the key the database gave it in the row.
    std::int64_t insert(AuditTable t, customlogic::Table& rows, int r);
    // Writes every column of row r back to its row (by the key in the row).
    void update(AuditTable t, const customlogic::Table& rows, int r);

private:
    struct Shape {
        QStringList columns;        // canonical spelling, key excluded
        QStringList catalogColumns; // the same columns as the catalog spells them
        std::vector<SqlKind> kinds; // how each column binds
        QString updateSql;
        // Where each column sits in the rows last written (looked up again when their columns
        // change): a run writes the same rows several times.
        QStringList rowColumns;
        std::vector<int> positions;
        // The insert's text per pattern of Null values ('1' where the value is Null), which the
        // text spells out instead of binding them.
        QHash<QByteArray, QString> insertByNulls;
    };
    Shape& shape(AuditTable t);
    QVariantList values(Shape& s, const customlogic::Table& rows, int r) const;

    PreparedStatements& m_sql;
    std::array<std::unique_ptr<Shape>, 3> m_shapes;
    std::optional<db::Transaction> m_run; // the open run's unit of work
    // The values each table's rows were last written with in the open run, by key: an update
    // writes only the columns that changed since.
    std::array<QHash<qint64, QVariantList>, 3> m_written;
};

} // namespace quendle::fennick
