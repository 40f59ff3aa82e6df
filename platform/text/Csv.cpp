/*
 * Splits text into CSV records, keeping the line number where each record starts and collecting
 * lines that begin with # as comments. Fields may be quoted, with doubled quotes as escapes, and
 * quoted fields may span lines. Blank LF or CR LF lines are skipped. Malformed quoting raises
 * AppError naming the source and a line number.
 */
#include "platform/text/Csv.h"

#include "platform/error/AppError.h"

namespace quendle::text {

namespace {
[[noreturn]] void refuse(const QString& source, int line, const QString& what)
{
    const QString where = source.isEmpty() ? QString() : source + QLatin1Char(' ');
    throw AppError(errnum::InvalidProcedureCall, QStringLiteral("Csv"), QStringLiteral("%1line %2: %3").arg(where).arg(line).arg(what));
}
} // namespace

CsvText readCsv(const QString& text, const QString& source)
{
    CsvText out;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const int recordLine = line;
        // A # counts only at the start of a record. The rest of that line, trimmed, becomes a
        // comment; a # inside a field is ordinary text.
        if (text[i] == u'#') {
            qsizetype end = text.indexOf(u'\n', i);
            if (end < 0)
                end = n;
            out.comments << text.mid(i + 1, end - i - 1).trimmed();
            i = end + 1;
            ++line;
            continue;
        }
        // An empty LF or CR LF line adds no record. A lone CR is not treated as blank: it starts a
        // record with a single empty field.
        if (text[i] == u'\n' || (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')) {
            i += text[i] == u'\r' ? 2 : 1;
            ++line;
            continue;
        }
        QStringList fields;
        QString field;
        for (;;) {
            if (i < n && text[i] == u'"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text[i] == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Newlines inside quotes still advance the line count, so later records and
                    // error messages report the right line.
                    if (text[i] == u'\n')
                        ++line;
                    field += text[i++];
                }
                // An unclosed quote is reported at the line where its record began.
                if (!closed)
                    refuse(source, recordLine, QStringLiteral("quoted field not closed"));
                // For example, "ab"c is refused. The line reported is the current one, which may
                // be later than the record's first line.
                if (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r')
                    refuse(source, line, QStringLiteral("text after a closing quote"));
            } else {
                while (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r')
                    field += text[i++];
            }
            fields << field;
            field.clear();
            // A trailing comma pushes one more empty field, so "a," gives two fields.
            if (i < n && text[i] == u',') {
                ++i;
                continue;
            }
            // End of line (LF or CR LF) or end of text.
            if (i < n && text[i] == u'\r')
                ++i;
            if (i < n && text[i] == u'\n')
                ++i;
            ++line;
            break;
        }
        out.records.push_back({fields, recordLine});
    }
    return out;
}

} // namespace quendle::text
