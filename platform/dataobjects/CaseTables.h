#pragma once

#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <vector>

namespace quendle::dataobjects {

enum class RecordKind { Patient, Tumor, Abstract };

// Name of case table `number` (from 1) of a kind: PATIENTS, PATIENTS_2, MEDICALSUM,
// MEDICALSUM_2, ABSTRACTS, ABSTRACTS_2, ABSTRACTS_3 (identifiers are case-insensitive).
QString caseTableName(RecordKind kind, int number);
// Key column of a kind: PatientID, MedRefID, AbsRefID.
QString caseTableKey(RecordKind kind);

// The dictionary fields held by one case table, in dictionary order.
struct CaseTableFields {
    RecordKind kind;
    int number = 0;
    QString table;
    std::vector<int> fieldIndexes;
};

// Every case table of the layout (2 patient tables, TumorTableCount tumour tables,
// AbstractTableCount abstract tables) with the fields the dictionary places in it; what the
// schema set-up creates as item columns and what the record objects read and write.
std::vector<CaseTableFields> caseTableFields(const NAACCRInfo& info);

} // namespace quendle::dataobjects
