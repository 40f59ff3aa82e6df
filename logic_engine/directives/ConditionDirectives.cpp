// The condition directives (UpdateIfMeetsCondition, ManualIfMeetsCondition,
// EliminateIfMeetsCondition, selectIfMeetsCondition, EliminateByPresence) and the condition
// over the candidate rows they share.
#include "logic_engine/base/ValueTests.h"
#include "logic_engine/directives/ConditionText.h"
#include "logic_engine/directives/DirectiveHelpers.h"
#include "logic_engine/directives/Directives.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/script/Evaluator.h"

namespace quendle::fennick {

using namespace detail;

QString QuotedConditionValue(const Variant& value)
{
    QString t = vb::textOf(value);
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString SubstituteFieldValues(const ConsolidationEngine& e, const QString& text, int row)
{
    // One pass over the text: a quoted layout field name is replaced by the row's value as a
    // quoted literal (inner quotes doubled); the inserted text is never scanned again.
    QString out;
    out.reserve(text.size());
    const int count = e.fieldCount();
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close > i + 1) {
                const QString name = text.mid(i + 1, close - i - 1);
                int field = 0;
                for (int f = 1; f <= count; ++f)
                    if (e.layout().FieldName(f).compare(name, Qt::CaseInsensitive) == 0) {
                        field = e.IndexOfName(e.layout().FieldName(f));
                        break;
                    }
                if (field > 0) {
                    out += QuotedConditionValue(e.Value(row, field));
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::vector<QString> SubstituteFieldNameByFieldValue(const ConsolidationEngine& e, const std::vector<QString>& texts,
                                                     int row)
{
    return guarded(QStringLiteral("SubstituteFieldNameByFieldValue"), HelpRule::Keep, 0, [&] {
        std::vector<QString> out;
        out.reserve(texts.size());
        for (const QString& t : texts)
            out.push_back(SubstituteFieldValues(e, t, row));
        return out;
    });
}

bool ConditionHolds(ConsolidationEngine& e, int field, const std::vector<QString>& pieces,
                    const script::Evaluator& evaluator)
{
    if (pieces.empty())
        throw subscriptError();
    const std::vector<Variant> keywords = {Variant(QStringLiteral("AND")), Variant(QStringLiteral("OR")),
                                           Variant(QStringLiteral("NOT"))};
    std::vector<Variant> results(pieces.size());
    for (int r : e.CandidateRows(field)) {
        const std::vector<QString> s = SubstituteFieldNameByFieldValue(e, pieces, r);
        for (size_t k = 0; k < s.size(); ++k) {
            Variant piece(s[k]);
            if (IsInList(piece, keywords, true)) {
                results[k] = piece;
            } else if (PieceNeedsEvaluation(results[k])) {
                results[k] = evaluator.eval(vb::textOf(ExpandCondition(vb::textOf(piece))));
            }
        }
    }
    QString final;
    for (const Variant& v : results) {
        final += QLatin1Char(' ');
        if (v.isBoolean())
            final += v.boolValue() ? QStringLiteral("True") : QStringLiteral("False");
        else
            final += vb::textOf(v);
    }
    return script::Evaluator::truth(evaluator.eval(final));
}

bool UpdateIfMeetsCondition(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("UpdateIfMeetsCondition"), HelpRule::Keep, 0, [&]() -> bool {
        const script::Evaluator evaluator;
        const QString p = param(params, 0);
        const int comma = vb::instr(1, p, QStringLiteral(","));
        QString value = vb::left(p, comma - 1);
        if (vb::trim(value).startsWith(QLatin1Char('"'))) {
            const int first = vb::instr(1, value, QStringLiteral("\""));
            const int second = vb::instr(first + 1, value, QStringLiteral("\""));
            value = vb::mid(value, first + 1, second - first - 1);
        }
        QString condition = vb::mid(p, comma + 1);
        condition.remove(QLatin1Char(')'));
        const std::vector<QString> pieces = SplitOnBounds(condition);
        const int field = e.IndexOfName(fieldName);
        if (e.CandidateRows(field).empty())
            return true;
        if (!ConditionHolds(e, field, pieces, evaluator))
            return true;
        e.LogComment(field, kFieldLine, text(QStringLiteral("Updated value to \"") + value + QStringLiteral("\"")), 37);
        e.Chosen(field) = Variant(value);
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        return false;
    });
}

bool ManualIfMeetsCondition(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("ManualIfMeetsCondition"), HelpRule::Keep, 0, [&]() -> bool {
        const QString p = param(params, 0);
        const int open = vb::instr(1, p, QStringLiteral("("));
        QString condition = open > 0 ? vb::mid(p, open + 1) : p;
        condition.remove(QLatin1Char(')'));
        const int field = e.IndexOfName(fieldName);
        if (condition.isEmpty()) {
            e.Field(field).disposition = Variant(int(ManualReviewField));
            return false;
        }
        const std::vector<QString> pieces = SplitOnBounds(condition);
        if (e.CandidateRows(field).empty())
            return true;
        const script::Evaluator evaluator;
        if (!ConditionHolds(e, field, pieces, evaluator))
            return true;
        e.LogComment(field, kFieldLine,
                     text(QStringLiteral("Manual review because test condition for manual review is satisfied: ") + condition),
                     41);
        e.Field(field).disposition = Variant(int(ManualReviewField));
        return false;
    });
}

bool EliminateIfMeetsCondition(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("EliminateIfMeetsCondition"), HelpRule::Keep, 0, [&]() -> bool {
        const script::Evaluator evaluator;
        const QString p = param(params, 0);
        const int open = vb::instr(1, p, QStringLiteral("["));
        const int close = vb::instr(1, p, QStringLiteral("]"));
        std::vector<Variant> codes = ConvertStringListToArray(vb::mid(p, open + 1, close - open - 1));
        QString condition = vb::trim(vb::mid(p, vb::instr(close, p, QStringLiteral("["))));
        condition = vb::left(condition, condition.size() - 1);
        const std::vector<QString> pieces = SplitOnBounds(condition);

        const int field = e.IndexOfName(fieldName);
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        int removedBefore = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removedBefore);
        if (ConditionHolds(e, field, pieces, evaluator)) {
            for (int& r : rows) {
                if (IsInList(e.Value(r, field), codes, true)) {
                    e.LogComment(field, r,
                                 text(QStringLiteral("Eliminated because met condition for elimination: ") + condition), 15);
                    r = kEmptyEntry;
                }
            }
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0 || removedBefore > 0)
            e.CandidateRows(field) = rows;
        if (e.CountUniques(field, rows).count() == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            e.LogComment(field, kFieldLine,
                         text(QStringLiteral("EliminateIfMeetsCondition left only one value: ") + vb::textOf(e.Chosen(field))),
                         38);
            return false;
        }
        return true;
    });
}

bool selectIfMeetsCondition(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("selectIfMeetsCondition"), HelpRule::Keep, 0, [&]() -> bool {
        const script::Evaluator evaluator;
        QString condition = param(params, 0);
        if (!condition.contains(QLatin1Char('=')))
            condition = QLatin1Char('"') + fieldName + QStringLiteral("\" = ") + QuotedConditionValue(Variant(condition));
        const int field = e.IndexOfName(fieldName);
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;
        int matches = 0;
        for (int& r : rows) {
            if (vb::equals(evaluator.eval(SubstituteFieldValues(e, condition, r)), Variant(true)))
                ++matches;
            else
                r = kEmptyEntry;
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        bool result = true;
        if (matches > 1) {
            e.LogComment(field, kFieldLine, text(QStringLiteral("More than one abstract met the condition.")), 37);
        } else if (matches == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            std::vector<int> all;
            e.AddLogFromMatch(field, e.Chosen(field), fieldName, e.ChosenColumn(field), text(QStringLiteral("x")), -1, all);
            e.LogComment(field, kFieldLine,
                         text(vb::textOf(e.Chosen(field)) + QStringLiteral(" was selected because it met the selection criteria.")),
                         37);
            result = false;
        } else {
            e.LogComment(field, kFieldLine, text(QStringLiteral("SelectIfMeetsCondition could not find any matching criteria.")),
                         37);
        }
        if (removed > 0)
            e.CandidateRows(field) = rows;
        e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
        return result;
    });
}

QString PadValue(const QString& value, const QString& padCode, int width)
{
    QString t = vb::trim(value);
    if (padCode != QLatin1String("Z") && padCode != QLatin1String("Y") && padCode != QLatin1String("R"))
        return t;
    while (t.size() < width) {
        if (padCode == QLatin1String("Z"))
            t += QLatin1Char('0');
        else if (padCode == QLatin1String("Y"))
            t.prepend(QLatin1Char('0'));
        else
            t.prepend(QLatin1Char(' '));
    }
    return t;
}

std::vector<Variant> ConvertStringListToArray(const QString& listText)
{
    return guarded(QStringLiteral("ConvertStringListToArray"), HelpRule::Keep, 0, [&] {
        std::vector<Variant> out;
        QString acc;
        bool range = false;
        int start = 0;
        int width = 0;
        auto close = [&] {
            if (!range) {
                out.push_back(Variant(acc));
                return;
            }
            const int end = vb::cint(Variant(acc));
            out.push_back(Variant(PadValue(QString::number(start), QStringLiteral("Y"), width)));
            for (int n = start + 1; n <= end; ++n)
                out.push_back(Variant(PadValue(QString::number(n), QStringLiteral("Y"), width)));
        };
        for (const QChar c : listText) {
            if (c == QLatin1Char(' '))
                continue;
            if (c == QLatin1Char(',')) {
                close();
                acc.clear();
                range = false;
            } else if (c == QLatin1Char('-')) {
                range = true;
                start = vb::cint(Variant(acc));
                width = int(acc.size());
                acc.clear();
            } else {
                acc += c;
            }
        }
        close();
        return out;
    });
}

QString SubstituteQuotedFieldNames(const ConsolidationEngine& e, const QString& condition, int row)
{
    return SubstituteFieldValues(e, condition, row);
}

bool EliminateByPresence(ConsolidationEngine& e, const QString& fieldName, const DirectiveParams& params)
{
    return guarded(QStringLiteral("EliminateByPresence"), HelpRule::IfNoContext, 36, [&]() -> bool {
        const QString p = param(params, 0);
        int a = vb::instr(1, p, QStringLiteral("["));
        int b = vb::instr(1, p, QStringLiteral("]"));
        const QString eliminatingText = vb::mid(p, a + 1, b - a - 1);
        a = vb::instr(b + 1, p, QStringLiteral("["));
        b = vb::instr(b + 1, p, QStringLiteral("]"));
        const QString eliminateText = vb::mid(p, a + 1, b - a - 1);
        a = vb::instr(b + 1, p, QStringLiteral("["));
        b = vb::instr(b + 1, p, QStringLiteral("]"));
        const QString condition = (a > 0 && b > 0) ? vb::mid(p, a + 1, b - a - 1) : QStringLiteral("true");
        const script::Evaluator evaluator;

        const std::vector<Variant> l1 = ConvertStringListToArray(eliminatingText);
        const std::vector<Variant> l2 = ConvertStringListToArray(eliminateText);
        const int field = e.IndexOfName(fieldName);
        std::vector<int> rows = e.CandidateRows(field);
        if (rows.empty())
            return true;

        bool found = false;
        if (vb::textOf(l1.front()).compare(QLatin1String("known"), Qt::CaseInsensitive) == 0) {
            try {
                std::vector<int> copy = rows;
                for (int& r : copy)
                    if (IsInList(e.Value(r, field), l2, true))
                        r = kEmptyEntry;
                int removed = 0;
                copy = ConsolidationEngine::CleanupEmpties(copy, removed);
                for (int r : copy)
                    if (e.IsUnknown(e.Value(r, field), field) != Unknown) {
                        found = true;
                        break;
                    }
            } catch (...) {
                found = false;
            }
        } else {
            for (int r : rows)
                if (IsInList(e.Value(r, field), l1, true)) {
                    found = true;
                    break;
                }
        }

        if (found) {
            const QString mode = vb::textOf(l2.front());
            for (int& r : rows) {
                const Variant result = evaluator.eval(SubstituteQuotedFieldNames(e, condition, r));
                if (result.isNull() || !vb::cbool(result))
                    continue;
                bool eliminate = false;
                if (mode == QLatin1String("*")) {
                    eliminate = !IsInList(e.Value(r, field), l1, true);
                } else if (mode.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0) {
                    const int cls = e.IsUnknown(e.Value(r, field), field);
                    eliminate = cls == Unknown || cls == DateYearUnknown;
                } else {
                    eliminate = IsInList(e.Value(r, field), l2, true) && !IsInList(e.Value(r, field), l1, true);
                }
                if (!eliminate)
                    continue;
                e.LogComment(field, r,
                             text(QStringLiteral("Eliminated because of the presence of eliminating codes: ") + eliminatingText
                                  + QStringLiteral(" in some other abstracts. ")),
                             36);
                r = kEmptyEntry;
            }
        }
        int removed = 0;
        rows = ConsolidationEngine::CleanupEmpties(rows, removed);
        if (removed > 0)
            e.CandidateRows(field) = rows;
        if (e.CountUniques(field, rows).count() == 1) {
            e.Chosen(field) = e.Value(rows.front(), field);
            e.Field(field).disposition = Variant(e.GetFieldDisposition(field));
            const QString chosenText = vb::textOf(e.Chosen(field));
            e.LogComment(field, kFieldLine,
                         text(found ? QStringLiteral("EliminateByPresence left only one value: ") + chosenText
                                    : QStringLiteral("'") + chosenText
                                          + QStringLiteral("' was selected because no eliminator value was not found")),
                         36);
            return false;
        }
        return true;
    });
}

} // namespace quendle::fennick
