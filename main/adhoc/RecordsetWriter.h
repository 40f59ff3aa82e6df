#pragma once

#include "platform/db/Recordset.h"

#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::adhoc {

// The file layouts a query result is saved in (the codes the Save As window passes).
enum class SaveLayout : int { XML = 1, FixedColumns = 2, Delimited = 3, NAACCR = 4 };

// One row of the column grid of the fixed-columns layout: the field and its place, as the grid
// shows them (texts a person may have typed).
struct ColumnDef {
    QString fieldName;
    QString start;
    QString width;
};

// The widest a seeded column is.
inline constexpr int kMaxSeededWidth = 256;
// The longest line the fixed-columns layout writes.
inline constexpr int kMaxFixedLineLength = 32767;

// The defined size of each field of a result: the layout's length for a field of the record
// layout, otherwise the widest value the result holds (at least 1).
std::vector<int> DefinedSizes(const db::Recordset& result, const dataobjects::NAACCRInfo* layout);

// The column grid seeded for a result: each field starts where the one before it ends, as wide
// as its defined size but never wider than 256. Throws AppError when the columns would run past
// the longest line.
std::vector<ColumnDef> SeedColumns(const db::Recordset& result, const dataobjects::NAACCRInfo* layout);

// True when the grid holds exactly the result's fields (in any order): edited positions are kept.
bool ColumnsFitResult(const std::vector<ColumnDef>& columns, const db::Recordset& result);

// Sorts the grid's rows by their start, numeric ascending; rows whose start is not a number
// stay after the others, in their order.
void SortColumnsByStart(std::vector<ColumnDef>& columns);

// The value of one field as the text files write it (Null as empty).
QString ValueText(const QVariant& value);

// A text file written whole or not at all: Windows-1252 lines ending in CR LF, under a temporary
// name until commit renames it; dropped unwritten when not committed. Throws AppError on failure.
class WholeFile {
public:
    explicit WholeFile(const QString& fileName);
    QIODevice& device() { return m_file; }
    void writeLine(const QString& line);
    void commit();

private:
    QSaveFile m_file;
};

// Holds one query result and writes it in the four layouts. The text layouts are written as
// Windows-1252 lines ending in CR LF, from the current row to the end. A file is written under a
// temporary name and renamed when whole: a failed save leaves any older file as it was.
class bxRecordset {
public:
    // Runs the statement through the read-only executor (users' statements never write);
    // cancelRequested, when given, is asked while it runs (see ReadOnlyExecutor::run).
    void OpenRecordset(const QString& strSQL, db::Connection& conDB, const std::function<bool()>& cancelRequested = {});
    void setRecordset(db::Recordset result) { m_rs = std::move(result); }
    db::Recordset& recordset() { return m_rs; }

    // Writes the held result. Throws AppError on a failed write, on fixed columns that cannot be
    // read, and on a NAACCR save that cannot place a field ("Error in saving file in NAACCR
    // format. ..."). An unknown layout or NAACCR record type writes nothing. The columns are
    // read only by the fixed layout, the layout only by the NAACCR one.
    void SaveToFile(const QString& strFileName, int bxType, const QString& strDelimiterOrNAACCRRecordType,
                    const std::vector<ColumnDef>& columns = {}, const dataobjects::NAACCRInfo* layout = nullptr);

private:
    void SaveAsXML(const QString& fileName);
    void SaveAsFixedColumns(const QString& fileName, const std::vector<ColumnDef>& columns);
    void SaveAsDelimited(const QString& fileName, const QString& delimiter);
    void SaveAsNAACCR(const QString& fileName, const QString& recordType, const dataobjects::NAACCRInfo& layout);

    db::Recordset m_rs;
};

inline constexpr char16_t kNAACCRSaveError[] =
    u"Error in saving file in NAACCR format. One or more of the fields may not be a NAACCR Item";

} // namespace quendle::adhoc
