#pragma once

#include <QString>
#include <QVariantList>

namespace quendle::extracts {

// A condition built side by side as the statement runs it (values bound to '?' marks) and as it
// is shown (values quoted).
struct SelectionText {
    QString bound;
    QString shown;
    QVariantList params;

    void text(const QString& t);
    void value(const QString& v);
};

// The window of diagnosis dates (yyyymmdd) over a date column, opened with " AND (" when leading
// is true or " (" otherwise, and the dates with an unknown part the flags take in (the year
// first, then the month, then the day; none leaves out every date with an unknown part). Throws
// AppError for dates that are not digits.
void AppendDxDateWindow(SelectionText& w, const QString& column, const QString& from, const QString& to,
                        bool unknownDay, bool unknownMonth, bool unknownYear, bool leading = true);

// The date of an updated-since box in the stored form yyyymmdd, or an empty text when the box is
// empty ("__/__/____" or blanks). Throws AppError for a partly typed or impossible date, which
// would otherwise become an empty bound.
QString UpdatedSinceDate(const QString& typed);

} // namespace quendle::extracts
