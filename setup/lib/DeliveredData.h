#pragma once

#include <QString>

namespace quendle::db {
class Connection;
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
// The validation-code tables and rows (validation/schema.sql and its CSV files).
void loadDeliveredValidationData(db::Connection& catvals, const QString& dataFolder);

// What the registry set-up loads into a database after its schema, by the database's role in
// Quendle.ini ("Main", "Control", "Catvals"; nothing for others). Each load is one transaction.
void applyDeliveredData(const QString& databaseKey, db::Connection& connection);

} // namespace quendle::setup
