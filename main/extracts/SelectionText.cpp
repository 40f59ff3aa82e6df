/*
 * Builds SQL conditions twice over, once with '?' marks for running and once with quoted values
 * for showing. On top of that it adds the diagnosis-date window and turns the updated-since box
 * into a date.
 */
#include "main/extracts/SelectionText.h"

#include "main/core/DateHelpers.h"
#include "platform/error/AppError.h"

#include <algorithm>

namespace quendle::extracts {

namespace {

// Only non-empty runs of at most eight digits pass, so "2018" is accepted but "2018-01-01" is not.
bool isDigits(const QString& text)
{
    return !text.isEmpty() && text.size() <= 8 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

void SelectionText::text(const QString& t)
{
    bound += t;
    shown += t;
}

// The shown copy doubles quotes, so O'Brien appears as 'O''Brien'. The bound copy gets only '?',
// and the value goes to params unchanged.
void SelectionText::value(const QString& v)
{
    bound += u'?';
    shown += u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
    params << v;
}

// Take from 20180101 and to 20191231. With unknownMonth, a date passes if it is inside the window,
// or if its month is '99' and its year is 2018 or 2019. With no flag set, the date must also have
// a known year, month and day.
void AppendDxDateWindow(SelectionText& w, const QString& column, const QString& from, const QString& to,
                        bool unknownDay, bool unknownMonth, bool unknownYear, bool leading)
{
    if (!isDigits(from) || !isDigits(to))
        throw AppError(errnum::TypeMismatch, QStringLiteral("Quendle"), QStringLiteral("The dates of diagnosis must be given as yyyymmdd."));
    auto part = [&](int start, int length) { return QStringLiteral("substring(%1,%2,%3)").arg(column).arg(start).arg(length); };
    w.text((leading ? QStringLiteral(" AND (") : QStringLiteral(" (")) + column + QStringLiteral(" >= "));
    w.value(from);
    w.text(QStringLiteral(" AND ") + column + QStringLiteral(" <= "));
    w.value(to);
    w.text(QStringLiteral(" "));
    if (unknownYear) {
        w.text(QStringLiteral(" OR %1 = '9999')").arg(part(1, 4)));
    } else if (unknownMonth) {
        w.text(QStringLiteral(" OR (%1 = '99' AND %2 >= ").arg(part(5, 2), part(1, 4)));
        w.value(from.left(4));
        w.text(QStringLiteral(" AND %1 <= ").arg(part(1, 4)));
        w.value(to.left(4));
        w.text(QStringLiteral("))"));
    } else if (unknownDay) {
        w.text(QStringLiteral(" OR (%1 >= ").arg(part(1, 6)));
        w.value(from.left(6));
        w.text(QStringLiteral(" AND %1 <= ").arg(part(1, 6)));
        w.value(to.left(6));
        w.text(QStringLiteral(" AND %1 = '99'))").arg(part(7, 2)));
    } else {
        w.text(QStringLiteral(" AND %1 <> '9999' AND %2 <> '99' AND (%3 <> '99'))").arg(part(1, 4), part(5, 2), part(7, 2)));
    }
}

// An empty result from ConvertDate means the typed text is not a date, and that raises an error
// instead of returning an empty bound.
QString UpdatedSinceDate(const QString& typed)
{
    const QString since = typed.trimmed();
    if (since.isEmpty() || since == u"__/__/____")
        return {};
    const QString date = core::ConvertDate(since, QStringLiteral("M"));
    if (date.isEmpty())
        throw AppError(errnum::TypeMismatch, QStringLiteral("Quendle"),
                       QStringLiteral("The updated-since date %1 is not a valid date.").arg(since));
    return date;
}

} // namespace quendle::extracts
