#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace quendle::report {

// The text a report prints for a value.
// An empty format gives the general form: Null as "", whole numbers without decimals, other numbers
// with up to 15 significant digits, dates in the short date form (with the time when it is not
// midnight), texts as stored. Named formats: "General Number", "Fixed", "Standard", "Percent",
// "Short Date", "Long Date", "General Date", "Short Time", "Long Time". Number patterns use 0 (digit
// always shown), # (digit when significant), "." and "," (thousands), with literal text around them
// and "%" multiplying by 100 ("0.00", "##.00", "#,##0", "(0.00%)"). Date patterns use d, m, y, h, n
// (minutes) and s ("mm/dd/yyyy"). A value that does not suit a pattern prints in its general form.
QString formatValue(const QVariant& value, const QString& format = {}, const QLocale& locale = QLocale());

// The general form of a number, as above.
QString generalNumber(double value);

// Expands the codes of a label's caption: "%d" short date, "%D" long date, "%p" page number,
// "%P" number of pages, "%%" a percent sign. Other text stays as it is.
QString expandCaption(const QString& caption, int page, int pageCount, const QDateTime& now,
                      const QLocale& locale = QLocale());

} // namespace quendle::report
