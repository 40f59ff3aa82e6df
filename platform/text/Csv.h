#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quendle::text {

// One record of a CSV text and the line it starts on (1 = the first line).
struct CsvRecord {
    QStringList fields;
    int line = 0;
};

struct CsvText {
    QStringList comments; // the text after "#" of each comment line, trimmed
    std::vector<CsvRecord> records;
};

// The one CSV reader of the data files: fields separated by commas, quoted with '"' where they
// hold a comma, a quote ('""') or a line break; LF or CR LF line ends; a line starting with '#'
// (outside quotes) is a comment; blank lines are skipped. Throws quendle::AppError naming source
// and the line on a quote not closed or text after a closing quote.
CsvText readCsv(const QString& text, const QString& source);

} // namespace quendle::text
