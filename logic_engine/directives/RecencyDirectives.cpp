// MostRecent, MostRecentCollection and VerifyDCandLastContact.
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"

namespace quendle::fennick {

using namespace detail;

namespace {

const QString kBackupDate = QStringLiteral("Date1stCont");

// The date of a row as a text; a Null cell fails (94).
QString dateText(ConsolidationEngine& e, int row, int column)
{
    return vb::cstr(e.Value(row, column));
}

std::vector<int> compact(ConsolidationEngine& e, int field, std::vector<int>& rows, bool& eliminated)
{
    if (eliminated) {
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        e.CandidateRows(field) = rows;
    }
    return rows;
}

// Eliminates every row whose date is not the latest one, keeps the rest as the candidates, and
// fails when no row is left.
void keepMostRecent(ConsolidationEngine& e, int field, std::vector<int>& rows, int dateColumn,
                    const QString& maximum, bool& eliminated, int helpCode, const QString& procedure)
{
    for (int& r : rows) {
        if (r == kEmptyEntry || dateText(e, r, dateColumn) == maximum)
            continue;
        e.LogComment(field, r, text(QStringLiteral("Eliminated less recent")), helpCode);
        r = kEmptyEntry;
        eliminated = true;
    }
    compact(e, field, rows, eliminated);
    if (rows.empty()) {
        e.CandidateRows(field).clear();
        throw EngineError::raised(0x57C, procedure, QStringLiteral("No abstracts remain after eliminations."), helpCode);
    }
}

} // namespace

bool MostRecent(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params, bool keepEliminations)
{
    return guarded(QStringLiteral("MostRecent"), HelpRule::IfNoContext, 11, [&]() -> bool {
        const QString dateName = params ? param(params, 0) : QStringLiteral("DateLastContact");
        const int field = hasParam(params, 1) ? vb::cint(Variant(param(params, 1))) : e.IndexOfName(fieldName);
        e.AddLogField(field, dateName, -1);
        const int dateColumn = e.IndexOfName(dateName);

        std::vector<int> rows = e.CandidateRows(field);
        const std::vector<int> starting = rows;
        if (rows.empty())
            return true;

        bool eliminated = false;
        QString maximum;
        for (int& r : rows) {
            const QString date = dateText(e, r, dateColumn);
            if (e.IsUnknown(Variant(date), dateColumn) != Known) {
                e.LogComment(field, r, text(QStringLiteral("Eliminated since ") + dateName + QStringLiteral(" is incomplete.")),
                             10049);
                r = kEmptyEntry;
                eliminated = true;
            } else if (date > maximum) {
                maximum = date;
            }
        }
        keepMostRecent(e, field, rows, dateColumn, maximum, eliminated, 11, QStringLiteral("MostRecent"));

        bool result = false;
        if (rows.size() >= 2) {
            const OrderedDictionary counts = e.CountUniques(field, rows);
            if (counts.count() == 1) {
                e.Chosen(field) = e.Value(rows.front(), field);
                std::vector<int> match = rows;
                e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.CommentColumn(field),
                                  text(QStringLiteral("Chose most recent value ") + vb::textOf(e.Chosen(field))
                                       + QStringLiteral(" from ") + maximum),
                                  11, match);
                e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1,
                                  match);
                e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
                result = false;
            } else if (dateName.compare(kBackupDate, Qt::CaseInsensitive) == 0) {
                for (int r : rows)
                    e.LogComment(field, r,
                                 text(QStringLiteral("Manual review since tie for most recent using backup Date1stCont")), 11);
                e.LogComment(field, kFieldLine, text(QStringLiteral("Manual review, leaving existing value alone.")), 11);
                e.Field(field).disposition = Variant(int(ManualReviewField));
                result = true;
            } else {
                e.LogComment(field, kFieldLine, text(QStringLiteral("Resolving tie using Date1stCont.")), 11);
                for (int r : rows)
                    e.LogComment(field, r, text(QStringLiteral("tied using ") + dateName), 11);
                QStringList next = params ? *params : QStringList();
                if (next.isEmpty())
                    next << kBackupDate;
                else
                    next[0] = kBackupDate;
                result = MostRecent(e, fieldName, next, true);
            }
        } else {
            const int r = rows.front();
            e.Chosen(field) = e.Value(r, field);
            e.LogChosen(field, r, text(QStringLiteral("x")), -1);
            e.LogComment(field, r,
                         text(QStringLiteral("Chose most recent value ") + vb::textOf(e.Chosen(field))
                              + QStringLiteral(" from ") + maximum),
                         11);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            result = false;
        }
        if (!keepEliminations && eliminated)
            e.CandidateRows(field) = starting;
        return result;
    });
}

bool MostRecentCollection(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                          bool keepEliminations)
{
    return guarded(QStringLiteral("MostRecentCollection"), HelpRule::IfNoContext, 17, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        if (!params)
            throw EngineError::raised(0x57A, QStringLiteral("MostRecentCollection"),
                                      QStringLiteral("No field names supplied."), 17);
        if (params->size() < 2)
            throw EngineError::raised(0x576, QStringLiteral("MostRecentCollection"),
                                      QStringLiteral("No field names supplied."), 17);
        std::vector<CollectionMember> members;
        for (int i = 1; i < params->size(); ++i) {
            members.push_back({e.IndexOfName((*params)[i]), (*params)[i]});
            e.AddLogField(field, (*params)[i], e.CommentColumn(field));
        }
        QString dateName = (*params)[0];
        if (dateName.isEmpty())
            dateName = QStringLiteral("DateLastContact");
        e.AddLogField(field, dateName, e.ChosenColumn(field) + 1);
        const int dateColumn = e.IndexOfName(dateName);

        std::vector<int> rows = e.CandidateRows(field);
        const std::vector<int> starting = rows;
        if (rows.empty())
            return true;

        bool eliminated = false;
        QString maximum;
        for (int& r : rows) {
            const QString date = dateText(e, r, dateColumn);
            const int cls = e.IsUnknown(Variant(date), dateColumn);
            if (cls != Known) {
                if (!vb::equals(e.Field(field).disposition, Variant(int(ManualReviewField)))) {
                    e.LogComment(field, kFieldLine,
                                 text(QStringLiteral("Manual review because unknown date found during MostRecent comparison.")),
                                 10049);
                    e.Field(field).disposition = Variant(int(ManualReviewField));
                }
                e.LogComment(field, r,
                             text(QStringLiteral("Manual review since MostRecent ") + dateName
                                  + QStringLiteral(" has at least a partial unknown")),
                             10049);
                if (cls == DateYearUnknown) {
                    e.LogComment(field, r,
                                 text(QStringLiteral("Eliminated since MostRecent ") + dateName
                                      + QStringLiteral(" is fully unknown")),
                                 10049);
                    r = kEmptyEntry;
                    eliminated = true;
                    continue;
                }
            }
            if (date > maximum)
                maximum = date;
        }
        keepMostRecent(e, field, rows, dateColumn, maximum, eliminated, 17, QStringLiteral("MostRecentCollection"));

        bool choose = rows.size() < 2;
        bool result = false;
        if (!choose) {
            OrderedDictionary keys;
            for (int r : rows) {
                QString key = vb::cstr(e.Value(r, members.front().field));
                for (size_t m = 1; m < members.size(); ++m)
                    key += QLatin1Char('|') + vb::textOf(e.Value(r, members[m].field));
                keys.set(Variant(key), Variant(1));
            }
            if (keys.count() == 1) {
                e.LogComment(field, kFieldLine, text(QStringLiteral("Tied for most recent but values are the same.")), 17);
                choose = true;
            } else if (dateName.compare(kBackupDate, Qt::CaseInsensitive) == 0) {
                for (int r : rows)
                    e.LogComment(field, r,
                                 text(QStringLiteral("Manual review since tie for most recent using backup Date1stCont")), 17);
                e.LogComment(field, kFieldLine, text(QStringLiteral("Manual review, leaving existing value alone.")), 17);
                for (const CollectionMember& m : members)
                    e.Field(m.field).disposition = Variant(int(ManualReviewField));
                result = true;
            } else {
                e.LogComment(field, kFieldLine, text(QStringLiteral("Resolving tie using Date1stCont.")), 17);
                for (int r : rows)
                    e.LogComment(field, r, text(QStringLiteral("tied using ") + dateName), 17);
                QStringList next = *params;
                next[0] = kBackupDate;
                result = MostRecentCollection(e, fieldName, next, true);
            }
        }
        if (choose) {
            const int r = rows.front();
            for (const CollectionMember& m : members) {
                e.Chosen(m.field) = e.Value(r, m.field);
                e.Field(m.field).disposition = Variant(e.GetFieldDisposition(m.field));
            }
            e.LogChosen(field, r, text(QStringLiteral("x")), -1);
            e.LogComment(field, r, text(QStringLiteral("Chose most recent: ") + maximum), 17);
            result = false;
        }
        if (!keepEliminations && eliminated)
            e.CandidateRows(field) = starting;
        return result;
    });
}

bool VerifyDCRows(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                  const std::vector<int>& rows);

bool VerifyDCandLastContact(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("VerifyDCandLastContact"), HelpRule::IfNoContext, 21, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        const QString dateName = params ? param(params, 0) : QStringLiteral("DateLastContact");
        // A date field without a number field falls back to the usual number field.
        const QString numberName = hasParam(params, 1) ? param(params, 1) : QStringLiteral("DCStateFileNum");
        e.AddLogField(field, dateName, e.CommentColumn(field));
        e.AddLogField(field, numberName, e.CommentColumn(field));

        return VerifyDCRows(e, fieldName, params, e.GetOriginalAbstracts(field));
    });
}

bool VerifyDCRows(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                  const std::vector<int>& rows)
{
    return guarded(QString(), HelpRule::Keep, 0, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        const QString dateName = params ? param(params, 0) : QStringLiteral("DateLastContact");
        const QString numberName = hasParam(params, 1) ? param(params, 1) : QStringLiteral("DCStateFileNum");
        const int dateColumn = e.IndexOfName(dateName);
        const int numberColumn = e.IndexOfName(numberName);
        if (rows.empty())
            return true;
        auto known = [&](int r) { return e.IsUnknown(e.Value(r, numberColumn), numberColumn) == Known; };
        size_t reference = 0;
        while (reference < rows.size() && !known(rows[reference]))
            ++reference;
        if (reference == rows.size())
            return true;
        const int ref = rows[reference];
        const Variant refNumber = e.Value(ref, numberColumn);
        const QString different = QStringLiteral("Manual review because different DC State File Numbers");
        for (size_t k = reference + 1; k < rows.size(); ++k) {
            const int r = rows[k];
            if (!known(r) || vb::textOf(e.Value(r, numberColumn)).compare(vb::textOf(refNumber), Qt::CaseInsensitive) == 0)
                continue;
            e.LogComment(field, kFieldLine, text(different), 21);
            std::vector<int> match = rows;
            e.AddLogFromMatch(field, e.Value(r, numberColumn), numberName, e.CommentColumn(field), text(different), 21,
                              match);
            e.AddLogFromMatch(field, refNumber, numberName, e.CommentColumn(field), text(different), 21, match);
            e.Field(field).disposition = Variant(int(ManualReviewField));
        }
        const QString refDate = vb::cstr(e.Value(ref, dateColumn));
        const QString blank = QStringLiteral("Manual review because blank DC received after DC was filled.");
        for (int r : rows) {
            if (vb::textOf(e.Value(r, dateColumn)) > refDate && !known(r)) {
                e.LogComment(field, kFieldLine, text(blank), 21);
                e.LogComment(field, r, text(blank), 21);
                e.Field(field).disposition = Variant(int(ManualReviewField));
            }
        }
        return true;
    });
}

} // namespace quendle::fennick
