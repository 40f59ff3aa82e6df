#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <string_view>

class QSqlQuery;
struct sqlite3_stmt;

namespace quendle::fennick {

// A statement the SQLite driver has prepared, bound and stepped here directly: thousands of audit
// values a run skip the driver's work per value. The query keeps owning the statement (the driver
// finalizes it when its connection closes); this only borrows it and resets it when done.
class DirectStatement {
public:
    // what: the name in failure messages. Throws when the query holds no prepared SQLite statement.
    DirectStatement(const QSqlQuery& query, QString what);
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    // Parameters are numbered from 1. A value is bound as the driver binds it: Null (also a null
    // text) as Null, whole numbers as integers, texts as texts.
    void bind(int parameter, const QVariant& value);
    void bindInt(int parameter, std::int64_t value);
    // The text must stay unchanged until the statement is reset.
    void bindUtf8(int parameter, std::string_view text);

    // Runs the statement to its next row: true with a row, false once done; throws on a failure.
    bool step();
    std::int64_t columnInt(int column) const;
    QString columnText(int column) const;
    // Ready for the next values.
    void reset();

private:
    [[noreturn]] void fail(int code) const;

    sqlite3_stmt* m_statement = nullptr;
    QString m_what;
};

} // namespace quendle::fennick
