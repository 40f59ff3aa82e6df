// NameSuffix, MostCompleteAddress and MostCompleteAddressByDate.
#include "logic_engine/consolidation/ValueRules.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"
#include "platform/dataobjects/NAACCRInfo.h"

namespace quendle::fennick {

using namespace detail;

bool NameSuffix(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("NameSuffix"), HelpRule::IfNoContext, 10094, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        if (params)
            throw EngineError::raised(0xA01, QStringLiteral("NameSuffix"), QStringLiteral("Parameters not expected."), 10094);
        const std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        const int suffixColumn = e.suffixColumn();
        SplitGenerational(e, field, suffixColumn, e.nameRestColumn(), rows);
        e.CandidateRows(suffixColumn) = rows;
        e.EliminateUnknowns(suffixColumn, true);
        e.LogComment(suffixColumn, kFieldLine,
                     text(QStringLiteral("NameSuffix directive used this as a temporary field for Generational Suffixes.  "
                                         "Directives are MostFrequent;MostRecent.")),
                     10094);
        const QString tempName = TempFieldName(suffixColumn, e.fieldCount());
        const QString column = QString::number(suffixColumn);
        if (MostFrequent(e, tempName, QStringList{QString(), column}, false)
            && MostRecent(e, tempName, QStringList{QStringLiteral("DateLastContact"), column}, false)) {
            e.Field(field).disposition = Variant(int(ManualReviewField));
            e.LogComment(field, kFieldLine,
                         text(QStringLiteral("Manual Review since could not find most recent generational value.")), 10094);
        }
        QString suffix = vb::textOf(e.Chosen(suffixColumn));
        const int length = e.layout().FieldLength(field);
        if (suffix.size() > length) {
            e.LogComment(field, kFieldLine, text(QStringLiteral("Possible=") + suffix), 10094);
            if (vb::mid(suffix, length, 2).contains(QLatin1Char(' '))) {
                suffix = vb::trim(vb::left(suffix, length));
            } else {
                const int blank = int(vb::left(suffix, length).lastIndexOf(QLatin1Char(' '))) + 1;
                suffix = vb::trim(vb::left(suffix, blank));
            }
        }
        e.Chosen(field) = Variant(suffix);
        std::vector<int> match = e.CandidateRows(field);
        e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.CommentColumn(field), text(QStringLiteral("Chosen.")), 10094,
                          match);
        e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1, match);
        e.LogComment(field, kFieldLine, text(QStringLiteral("Result=") + suffix), 10094);
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        e.LogComment(field, kFieldLine,
                     text(QStringLiteral("Used MostFrequent;MostRecent on generational suffix. See Temp fields.")), 10094);
        return false;
    });
}

bool MostCompleteAddress(ConsolidationEngine& e, int field, std::vector<AddressPart>& parts, const QString& weights)
{
    return guarded(QStringLiteral("MostCompleteAddress"), HelpRule::IfNoHelpFile, 28, [&]() -> bool {
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        const QStringList items = weights.split(QLatin1Char(','));
        if (size_t(items.size()) != parts.size())
            throw EngineError::raised(0xBB5, QStringLiteral("MostCompleteAddress"),
                                      QStringLiteral("Number of Weights does not equal the number of fields."), 28);
        for (size_t k = 0; k < parts.size(); ++k)
            parts[k].weight = items[qsizetype(k)];

        std::vector<std::optional<int>> rank(rows.size());
        int max = -1;
        bool tie = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            bool missing = false;
            const int r = GetMostCompleteAddressValue(e, rows[i], parts, missing);
            if (missing) {
                e.LogComment(field, rows[i], text(QStringLiteral("Eliminated address missing a required field")), 28);
                continue;
            }
            if (r > max) {
                max = r;
                tie = false;
            } else if (r == max) {
                tie = true;
            }
            if (r == -2) {
                e.LogComment(field, rows[i], text(QStringLiteral("Eliminated entirely unknown address")), 28);
                continue;
            }
            rank[i] = r;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rank[i]) {
                rows[i] = kEmptyEntry;
            } else if (*rank[i] < max) {
                e.LogComment(field, rows[i], text(QStringLiteral("Eliminated less complete address")), 28);
                rows[i] = kEmptyEntry;
            }
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0)
            e.CandidateRows(field) = rows;
        if (rows.empty()) {
            e.LogComment(field, kFieldLine, text(QStringLiteral("No abstracts remain after eliminations.")), 28);
            for (const AddressPart& p : parts)
                e.Field(p.field).disposition = Variant(e.GetFieldDisposition(p.field));
            return true;
        }
        std::vector<int> marked{rows.front()};
        if (tie && rows.size() > 1) {
            OrderedDictionary addresses;
            for (int r : rows) {
                QStringList values;
                for (const AddressPart& p : parts)
                    values << vb::textOf(NullToDefault(e.Value(r, p.field), Variant(QString())));
                addresses.set(Variant(values.join(QLatin1Char('|'))), Variant(1));
            }
            if (addresses.count() > 1) {
                for (int r : rows)
                    e.LogComment(field, r, text(QStringLiteral("Tied using MostCompleteAddress")), 28);
                return true;
            }
            marked = rows;
        }
        for (const AddressPart& p : parts) {
            e.Chosen(p.field) = e.Value(rows.front(), p.field);
            e.Field(p.field).disposition = Variant(e.GetFieldDisposition(p.field));
        }
        for (int r : marked) {
            e.LogChosen(field, r, text(QStringLiteral("x")), -1);
            e.LogComment(field, r, text(QStringLiteral("Chose most complete address rank ") + QString::number(max)), 28);
        }
        return false;
    });
}

bool MostCompleteAddressByDateOver(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params,
                                   const std::function<std::vector<int>()>& originalRows)
{
    return guarded(QStringLiteral("MostCompleteAddressByDate"), HelpRule::IfNoHelpFile, 28, [&]() -> bool {
        const int field = e.IndexOfName(fieldName);
        QString direction;
        QString dateName;
        std::vector<AddressPart> parts;
        QStringList names;
        QString weights;
        if (params && !params->isEmpty()) {
            direction = (*params)[0];
            if (params->size() > 1)
                dateName = (*params)[1];
            // No address field between the date field and the weights: nothing to choose from.
            if (params->size() < 4)
                throw EngineError::raised(0x576, QStringLiteral("MostCompleteAddressByDate"),
                                          QStringLiteral("No field names supplied."), 28);
            for (int i = 2; i < params->size() - 1; ++i) {
                parts.push_back({e.IndexOfName((*params)[i]), QString()});
                names << (*params)[i];
                e.AddLogField(field, (*params)[i], -1);
            }
            weights = params->back();
        }
        const QString d = vb::lcase(direction);
        if (d == QLatin1String("earliest")) {
            if (dateName.isEmpty())
                dateName = QStringLiteral("DxDate");
        } else if (d == QLatin1String("latest")) {
            if (dateName.isEmpty())
                dateName = QStringLiteral("DateLastContact");
        } else {
            throw EngineError::raised(3004, QStringLiteral("MostCompleteAddressByDate"), QStringLiteral("   "), 28);
        }
        e.AddLogField(field, dateName, e.ChosenColumn(field) + 1);
        e.LogComment(field, kFieldLine, text(QStringLiteral("Weights=") + weights), 28);
        e.CandidateRows(field) = originalRows();
        if (e.CandidateRows(field).empty())
            return true;
        if (!MostCompleteAddress(e, field, parts, weights))
            return false;
        if (e.CandidateRows(field).empty())
            return true;
        if (d == QLatin1String("earliest")) {
            QStringList p{direction, dateName};
            p += names;
            return MostEarlyCollection(e, fieldName, p, true);
        }
        QStringList p{dateName};
        p += names;
        return MostRecentCollection(e, fieldName, p, true);
    });
}

bool MostCompleteAddressByDate(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return MostCompleteAddressByDateOver(e, fieldName, params,
                                         [&] { return e.GetOriginalAbstracts(e.IndexOfName(fieldName)); });
}

} // namespace quendle::fennick
