#pragma once

#include "platform/dataobjects/CaseTables.h"
#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::dataobjects {

// One case table as the setup step creates it: the key, the item columns the dictionary
// places in it, and the registry's own columns (table 1 of each kind: REMARKS, project flags,
// status and lock columns, ...), in the schema files' form (@TIMESTAMP@ expanded by the dialect).
struct CaseTableDefinition {
    RecordKind kind;
    int number = 0;
    QString table;
    QString columns;   // the text between the parentheses of CREATE TABLE
    QStringList indexes; // CREATE INDEX statements
};

std::vector<CaseTableDefinition> caseTableDefinitions(const NAACCRInfo& info);

// Creates every case table of the layout on the connection (joining its open transaction).
void createCaseTables(db::Connection& main, const NAACCRInfo& info);

// True for a column that the case tables hold as a number (keys, status codes, project flags);
// every other column holds text.
bool isNumericCaseColumn(const QString& column);

// The most characters a value of item i's case column takes as text: the declared size of a text
// column, the widest number of a numeric one.
int caseColumnWidth(const NAACCRInfo& info, int i);

} // namespace quendle::dataobjects
