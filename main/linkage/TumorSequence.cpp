#include "main/linkage/TumorSequence.h"

#include "platform/error/AppError.h"

namespace quendle::linkage {

namespace {

bool numeric(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok && !text.trimmed().isEmpty();
}

bool inUseText(const QStringList& inUse, const QString& n)
{
    return inUse.contains(n);
}

// The largest numeric number from low to high in use; 0 when none.
int highest(const QStringList& inUse, int low, int high)
{
    int best = 0;
    for (const QString& s : inUse) {
        int v = 0;
        if (numeric(s, v) && v >= low && v <= high && v > best)
            best = v;
    }
    return best;
}

bool rangeInUse(const QStringList& inUse, int low, int high)
{
    return highest(inUse, low, high) >= low;
}

// SeqNumHosp "not above limit" as a number; a Null value compares as nothing.
bool notAbove(const std::optional<QString>& hosp, int limit)
{
    if (!hosp)
        return false;
    int v = 0;
    if (!numeric(*hosp, v))
        throw AppError(errnum::TypeMismatch, QStringLiteral("ChooseTumorSequence"), QStringLiteral("Type mismatch"));
    return v <= limit;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

SequenceDecision number(const QString& n, const QString& from = {}, const QString& to = {})
{
    return {SequenceDecision::Kind::NewNumber, n, from, to};
}

SequenceDecision pending()
{
    return {};
}

} // namespace

SequenceDecision ChooseTumorSequence(const SequenceInput& in, const QStringList& inUse)
{
    const auto is = [](const std::optional<QString>& v, const char* text) { return v && *v == QLatin1String(text); };
    const bool blank = in.SeqNumHosp && in.SeqNumHosp->trimmed().isEmpty();
    const QString hospTrimmed = in.SeqNumHosp ? in.SeqNumHosp->trimmed() : QString();

    if (is(in.BehaviorICDO3, "2") || is(in.BehaviorICDO3, "3")) {
        if (in.PSite && in.PSite->left(3) == QLatin1String("C53") && is(in.BehaviorICDO3, "2") && in.DxDate &&
            *in.DxDate >= QLatin1String("19960101"))
            return inUseText(inUse, "98") ? pending() : number("98");
        if (inUseText(inUse, "00") || inUseText(inUse, "99")) {
            if (is(in.SeqNumHosp, "00") || is(in.SeqNumHosp, "01") || is(in.SeqNumHosp, "02") || blank ||
                (in.SeqNumHosp && hospTrimmed == QLatin1String("99")))
                return number("02", inUseText(inUse, "00") ? "00" : "99", "01");
            return pending();
        }
        if (rangeInUse(inUse, 1, 35)) {
            const int h = highest(inUse, 1, 35);
            if (is(in.SeqNumHosp, "99") || blank || notAbove(in.SeqNumHosp, h + 1))
                return number(twoDigits(h + 1));
            return pending();
        }
        if (is(in.SeqNumHosp, "00") || is(in.SeqNumHosp, "99") || blank)
            return number("00");
        return pending();
    }
    if (is(in.BehaviorICDO3, "0") || is(in.BehaviorICDO3, "1")) {
        if (inUseText(inUse, "60") || inUseText(inUse, "88")) {
            const bool inRange = in.SeqNumHosp && *in.SeqNumHosp >= QLatin1String("60") &&
                                 *in.SeqNumHosp <= QLatin1String("62");
            if (inRange || is(in.SeqNumHosp, "88") || blank)
                return number("62", inUseText(inUse, "60") ? "60" : "88", "61");
            // Sorting after "62" waits; before "60", or missing, has no number: it waits as well.
            return pending();
        }
        if (rangeInUse(inUse, 61, 87)) {
            const int m = highest(inUse, 61, 87);
            if (is(in.SeqNumHosp, "88") || blank || notAbove(in.SeqNumHosp, m + 1))
                return number(twoDigits(m + 1));
            return pending();
        }
        if (is(in.SeqNumHosp, "60") || is(in.SeqNumHosp, "88") || blank)
            return number("60");
        return pending();
    }
    return pending();
}

} // namespace quendle::linkage
