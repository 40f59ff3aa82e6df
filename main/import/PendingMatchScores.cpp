/*
 * Re-matches every abstract that is still pending without a patient and stores each one's new best
 * score in its latest ImportDetail row. One query collects the ids and latest detail rows. The
 * abstracts are then read through the factory in read-only mode, in blocks, and each is matched
 * with the settings' match function or with a LocalMatcher built once. Only scores that differ
 * from the stored ones are collected, and they are written afterwards in one transaction, so a
 * stop midway still writes what was found. The factory's open mode is put back whenever the
 * function leaves.
 */
#include "main/import/PendingMatchScores.h"

#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <QSqlQuery>
#include <memory>

namespace quendle::import {

namespace {

// Abstracts fetched per read: few queries, and memory bounded whatever the pending count.
constexpr int kBlock = 500;

// The latest ImportDetail row of one abstract: its id and the score it holds now.
struct Detail {
    qint64 detailId = 0;
    qint32 score = 0;
};

} // namespace

ScoreRefresh RefreshPendingMatchScores(db::Connection& main, dataobjects::RecordObjectFactory& factory,
                                       const ImportSettings& settings, const std::function<bool(int percent)>& progress)
{
    ScoreRefresh out;
    // Each waiting abstract with its latest detail row, in one query.
    QSqlQuery q = main.exec(QStringLiteral(
                                "SELECT A.AbsRefID, D.DetailID, D.Score FROM ABSTRACTS A JOIN ImportDetail D "
                                "ON D.AbsRefID = A.AbsRefID WHERE A.Status1 = ? AND (A.PatientID IS NULL OR A.PatientID = 0) "
                                "AND D.DetailID = (SELECT MAX(X.DetailID) FROM ImportDetail X WHERE X.AbsRefID = A.AbsRefID) "
                                "ORDER BY A.AbsRefID"),
                            {dataobjects::kStatusPending});
    // Filled in AbsRefID order; abstracts with no ImportDetail row never appear, because the join
    // is an inner join.
    std::vector<qint64> ids;
    QHash<qint64, Detail> details;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        ids.push_back(id);
        details.insert(id, {q.value(1).toLongLong(), q.value(2).toInt()});
    }
    q.finish();
    // With no pending abstract nothing is read and every count stays 0.
    if (ids.empty())
        return out;

    // Built only when no match function is given, and then once for all abstracts; its cut-off is
    // the settings' potential-match score.
    std::unique_ptr<linkage::LocalMatcher> matcher;
    if (!settings.match) {
        matcher = std::make_unique<linkage::LocalMatcher>(settings.matching);
        matcher->setPotentialMatchScore(settings.linkage.giPotentialPatientMatch);
    }
    std::vector<linkage::MatchResult> candidates;
    std::vector<std::pair<qint64, qint32>> changes; // DetailID, new score
    // RestoreMode's destructor puts back the previous mode on return and on a thrown error alike.
    const auto previousMode = factory.openMode();
    factory.setOpenMode(dataobjects::OpenMode::ReadOnly);
    struct RestoreMode {
        dataobjects::RecordObjectFactory& f;
        dataobjects::OpenMode mode;
        ~RestoreMode() { f.setOpenMode(mode); }
    } restore{factory, previousMode};

    const auto total = std::int64_t(ids.size());
    // Blocks of kBlock ids, each read with one IN criterion sorted by AbsRefID: 1,203 ids give
    // reads of 500, 500 and 203. A stop also ends this outer loop.
    for (std::size_t first = 0; first < ids.size() && !out.stopped; first += kBlock) {
        dataobjects::Criterion in{QStringLiteral("AbsRefID"), dataobjects::Criterion::Op::In, {}, {}};
        for (std::size_t i = first; i < std::min(ids.size(), first + kBlock); ++i)
            in.values << QVariant::fromValue<qint64>(ids[i]);
        auto block = factory.GetAbstracts(-1, -1, -1, dataobjects::Criteria{{in}, {QStringLiteral("AbsRefID")}});
        block->SetDisplayValues(false);
        for (; !block->IsEOF() && !out.stopped; block->MoveNext()) {
            // A missing AbsRefID reads as 0, which finds no detail row and so records no change.
            const qint64 id = block->Fields(QStringLiteral("AbsRefID")).value_or(QString()).toLongLong();
            candidates.clear();
            int k = 0;
            try {
                if (settings.match) {
                    k = settings.match(main, *block, candidates);
                } else {
                    candidates = matcher->match(main, linkage::fieldsOf(*block));
                    k = int(candidates.size());
                }
            } catch (const AppError& e) {
                // The error keeps its number and description; ", Get_Match_Results" is added to
                // its source.
                throw AppError(e.number(), e.source() + ", Get_Match_Results", e.description());
            }
            // Candidates come best first, so the first one's score is the best; a count of 0 or an
            // empty list gives 0.
            const qint32 best = k > 0 && !candidates.empty() ? candidates.front().Score : 0;
            const Detail d = details.value(id);
            // An id with no entry yields a zeroed Detail, which detailId != 0 skips; an unchanged
            // score writes nothing.
            if (d.detailId != 0 && d.score != best)
                changes.emplace_back(d.detailId, best);
            ++out.walked;
            // Integer percentage of all pending abstracts: the 600th of 1,203 gives 600*100/1203 =
            // 49. False stops after this abstract, and its change is kept.
            if (progress && !progress(int(out.walked * 100 / total)))
                out.stopped = true;
        }
    }

    if (!changes.empty()) {
        // One prepared UPDATE is reused for every change; a failed prepare or exec goes to
        // main.fail inside the transaction.
        db::atomically(main, [&] {
            db::StatementCache cache;
            QSqlError error;
            QSqlQuery* update =
                cache.prepared(main.database(), QStringLiteral("UPDATE ImportDetail SET Score = ? WHERE DetailID = ?"), error);
            if (!update)
                main.fail(error);
            for (const auto& [detailId, score] : changes) {
                update->bindValue(0, score);
                update->bindValue(1, QVariant::fromValue<qint64>(detailId));
                if (!update->exec())
                    main.fail(update->lastError());
            }
        });
    }
    // Counts the rows written, including when the walk was stopped early.
    out.changed = std::int32_t(changes.size());
    return out;
}

} // namespace quendle::import
