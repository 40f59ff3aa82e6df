#pragma once

#include <QString>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
}

namespace quendle::setup {

// The delivered data files (layout/ and validation/) that the setup step loads. Found, in order:
// the folder given by setDeliveredDataFolder (QuendleSetup --data-dir) or $QUENDLE_DATA_DIR;
// "data" beside the program or ../share/quendle/data from it (an installed program); the
// source tree's data folder the program was built from. Throws AppError when none holds both.
QString deliveredDataFolder();
void setDeliveredDataFolder(const QString& folder);

// The record layout (layout/layout.csv and layout-settings.csv) into the control database's
// layout table and layout-settings table.
void loadDeliveredLayout(db::Connection& control, const QString& dataFolder);
// The case tables of the delivered layout in the main database, and the counters that give
// their keys (Patients, MedicalSum, Abstracts, ImportLog) when missing.
void createDeliveredCaseTables(db::Connection& main, const QString& dataFolder);
// An index on PATIENTS for each blocking field of the patient matcher (the rows of
// tblMatchingParameters with ExactMatch 1 that name a PATIENTS column), when missing; it also
// holds the other compared PATIENTS columns.
void createMatchingIndexes(db::Connection& main);

// The items a NAACCR reader identifies a record by (record type, registry type, registry ID,
// record version), by field name: the built-in extracts fill them from their dialogs.
inline constexpr const char* kExtractIdentifyingFields[] = {"RECTYPE", "REGTYPE", "REGISTRYID", "NAACCRRECVER"};

// The field lists of the five built-in extracts (ExtractFields, ids 1-5): the identifying items
// above, then every patient and tumour item with a place in the record. Leaves lists that are
// there already. Throws AppError when the layout places no identifying item of that name.
void seedBuiltInExtractFields(db::Connection& main, const dataobjects::NAACCRInfo& info);
// The validation-code tables and rows (validation/schema.sql and its CSV files).
void loadDeliveredValidationData(db::Connection& catvals, const QString& dataFolder);

// The edits metafile the set-up installs. Found, in order: the file given by
// setDeliveredEditsMetafile (QuendleSetup --metafile); QuendleDemo.rmf beside the program; the
// demo metafile the build made. Empty when none is there.
QString deliveredEditsMetafile();
void setDeliveredEditsMetafile(const QString& path);

// The metafile's file name in the registry's edits folder, as the delivered layout settings
// name it (the part after the last "\" or "/").
QString editsMetafileName(const QString& dataFolder);

// Copies the delivered metafile into the registry folder's edits/ under editsMetafileName,
// replacing a file of that name. Returns the installed path; throws AppError when there is no
// metafile to install or the copy fails.
QString installEditsMetafile(const QString& registryFolder, const QString& dataFolder);

// What the registry set-up loads into a database after its schema, by the database's role in
// Quendle.ini ("Main", "Control", "Catvals"; nothing for others). Each load is one transaction.
void applyDeliveredData(const QString& databaseKey, db::Connection& connection);

} // namespace quendle::setup
