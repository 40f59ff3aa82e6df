#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace quendle::db {
class Dialect;
}

namespace quendle::core {

// The words of a search text: split at blanks, runs of blanks counting as one. An empty text
// gives one empty word (it matches every row whose label or code is not Null).
QStringList SearchWords(const QString& text);

// Bounds of a search text: no label is longer, and a longer text or more words would make a
// query the engines refuse.
inline constexpr int kMaxLookupSearchLength = 255;
inline constexpr int kMaxLookupSearchWords = 20;
// The message for a search text beyond the bounds (trimmed length, words) or holding a NUL
// character; empty when the text can be searched for.
QString LookupSearchProblem(const QString& searchText);

struct LookupQuery {
    QString sql;
    QVariantList params;
};
// The search query of a pick list, chosen by item number (250, 400, 420, 522, 1940). Every word
// must occur in the label or the code; the words are bound values. Another item searches
// fallbackTable (the window's own table); nothing when that is empty too.
std::optional<LookupQuery> BuildLookupSearch(int itemNo, const QString& searchText, const db::Dialect& dialect,
                                             const QString& fallbackTable = {});

// Pick-list rows: help ID (empty where the list shows none), code, label. A histology code is
// joined with its behaviour ("value/behaviour").
using LookupRows = QList<QStringList>;

// The rows of a code table on gconCatvals in label order (a missing label first on both engines),
// one reader for each kind of pick list. AppError when the catalogue database is closed or the
// table name is no plain identifier.
LookupRows ReadSiteLookup(const QString& strTable);
LookupRows ReadHistologyLookup(const QString& strTable);
LookupRows ReadHistology3Lookup(const QString& strTable);
LookupRows ReadGenericLookup(const QString& strTable);

// The rows of the item's table matching the search text (BuildLookupSearch); empty when none
// match. AppError when neither the item nor fallbackTable names a table.
LookupRows ReadLookupSearch(int itemNo, const QString& searchText, const QString& fallbackTable);

} // namespace quendle::core
