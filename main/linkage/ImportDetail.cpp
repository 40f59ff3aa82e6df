/*
 * Writes one ImportDetail row per imported record. The constructor reads the project list once
 * and, when rows > 0, reserves a block of DetailIDs from the "ImportDetail" counter. Each
 * ImportDetailRtn call takes the next id from that block, or from TakeLogKey once the block is
 * used up. It then builds the twelve column values, from the record's fixed columns for a void or
 * from the abstract's stored fields otherwise, and inserts them through a cached prepared
 * statement.
 */
#include "main/linkage/ImportDetail.h"

#include "main/core/Rights.h"
#include "main/records/CaseLog.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QCoreApplication>

namespace quendle::linkage {

namespace {

// A missing field reads as an empty string.
QString text(const dataobjects::FieldValue& v)
{
    return v.value_or(QString());
}

// A missing or blank field gives a null value; other text is trimmed and converted, and text that
// is not a number converts to 0.
QVariant number(const dataobjects::FieldValue& v)
{
    return v && !v->trimmed().isEmpty() ? QVariant(v->trimmed().toLongLong()) : QVariant();
}

} // namespace

ImportDetailWriter::ImportDetailWriter(db::Connection& main, std::int64_t importId, std::int32_t rows)
    : m_main(main), m_importId(importId)
{
    try {
        auto rs = db::Recordset::open(main, QStringLiteral("SELECT ProjectID, ProjectName FROM PROJECTS ORDER BY "
                                                           "ProjectID"));
        for (; !rs.eof(); rs.moveNext())
            m_projects.emplace_back(rs.value(0).toLongLong(), rs.value(1).toString());
        if (rows > 0) {
            // One write for the whole file instead of a counter round per row.
            m_lastId = db::atomically(main, [&] {
                // The update must touch exactly one counter row; otherwise it raises and no ids
                // are reserved.
                if (main.execute(QStringLiteral("UPDATE BaseIDs SET BaseID = BaseID + ? WHERE BaseIDName = "
                                                "'ImportDetail'"),
                                 {rows}) != 1)
                    throw AppError(records::kCounterRefused, QStringLiteral("TakeLogKey"),
                                   QStringLiteral("No key could be taken from counter ImportDetail; nothing was "
                                                  "saved."));
                // Read after the increment, this is the last id of the reserved block.
                return main.scalar(QStringLiteral("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'ImportDetail'"))
                    .toLongLong();
            });
            // Example: the counter at 100 and rows 5 make BaseID 105, so m_lastId is 105 and
            // m_nextId 101, reserving 101 to 105.
            m_nextId = m_lastId - rows + 1;
        }
    } catch (const AppError& e) {
        throw AppError(e.number(), e.source() + QStringLiteral("ImportDetailRtn"), e.description(), e.helpFile(),
                       e.helpContext());
    }
}

std::int64_t ImportDetailWriter::nextDetailId()
{
    // Without a reservation m_nextId is 0 and m_lastId -1, so every call falls through to
    // TakeLogKey.
    if (m_nextId > 0 && m_nextId <= m_lastId)
        return m_nextId++;
    return records::TakeLogKey(QStringLiteral("ImportDetail"));
}

void ImportDetailWriter::ImportDetailRtn(std::int64_t absRefId, dataobjects::Abstracts& abstract,
                                         const QString* record, std::int32_t& giMatchScore)
{
    try {
        const std::int64_t detailId = nextDetailId();
        QVariantList values;
        if (absRefId == 0) {
            if (!record)
                throw AppError(449, QStringLiteral(""), QStringLiteral("Argument not optional"));
            // Columns are 1-based positions in the record layout, hence start - 1 for mid.
            const auto column = [&](int start, int length) { return record->mid(start - 1, length); };
            // Three trimmed fixed-column fields joined by commas, with empty parts kept as empty
            // between commas.
            const QString name = column(851, 15).trimmed() + "," + column(866, 14).trimmed() + "," +
                                 column(880, 1).trimmed();
            // A void row has AbsRefID 0, PatientID "VOID", Status and Score 0, no projects, and
            // null MedRefID and Status2.
            values = {0, QStringLiteral("VOID"), name, column(156, 3), column(111, 8), 0, 0, QString(""),
                      QVariant::fromValue<qint64>(m_importId), QVariant::fromValue<qint64>(detailId), QVariant(),
                      QVariant()};
        } else {
            // Stored forms, whatever form the caller's object shows.
            struct StoredForms {
                dataobjects::Abstracts& a;
                bool shown;
                ~StoredForms() { a.SetDisplayValues(shown); }
            } stored{abstract, abstract.DisplayValues()};
            abstract.SetDisplayValues(false);
            QString projects = QStringLiteral("");
            // Only a flag of -1 adds the project; each name gets a leading space, so projects A
            // and B give " A B". A blank flag is skipped, and non-integer text raises a type
            // mismatch.
            for (const auto& [id, name] : m_projects) {
                const QString flag = text(abstract.Fields(QStringLiteral("PROJECT") + QString::number(id))).trimmed();
                bool ok = false;
                const int v = flag.toInt(&ok);
                if (!ok && !flag.isEmpty())
                    throw AppError(errnum::TypeMismatch, QStringLiteral(""), QStringLiteral("Type mismatch"));
                if (ok && v == -1)
                    projects += QLatin1Char(' ') + name;
            }
            values = {number(abstract.Fields(QStringLiteral("ABSREFID"))),
                      text(abstract.Fields(QStringLiteral("PATIENTID"))).trimmed(),
                      text(abstract.Fields(QStringLiteral("NAMEX"))),
                      text(abstract.Fields(QStringLiteral("ABSTRACTOR"))),
                      text(abstract.Fields(QStringLiteral("DXDATE"))),
                      number(abstract.Fields(QStringLiteral("STATUS1"))),
                      giMatchScore,
                      projects,
                      QVariant::fromValue<qint64>(m_importId),
                      QVariant::fromValue<qint64>(detailId),
                      number(abstract.Fields(QStringLiteral("MEDREFID"))),
                      number(abstract.Fields(QStringLiteral("STATUS2")))};
        }
        static const QString insert = QStringLiteral(
            "INSERT INTO ImportDetail (AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, Score, Projects, "
            "ImportID, DetailID, MedRefID, Status2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The statement cache lets each call reuse the same prepared insert.
        m_main.runPrepared(m_statements, insert, values).finish();
        core::TickActivity();
        QCoreApplication::processEvents();
        // The score is reset only after a successful insert; a failure leaves the caller's score
        // as it was.
        giMatchScore = 0;
    } catch (const AppError& e) {
        throw AppError(e.number(), e.source() + QStringLiteral("ImportDetailRtn"), e.description(), e.helpFile(),
                       e.helpContext());
    }
}

} // namespace quendle::linkage
