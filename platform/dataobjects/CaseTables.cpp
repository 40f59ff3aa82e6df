#include "platform/dataobjects/CaseTables.h"

namespace quendle::dataobjects {

QString caseTableName(RecordKind kind, int number)
{
    const QString base = kind == RecordKind::Patient ? QStringLiteral("PATIENTS")
        : kind == RecordKind::Tumor                  ? QStringLiteral("MEDICALSUM")
                                                     : QStringLiteral("ABSTRACTS");
    return number <= 1 ? base : base + QLatin1Char('_') + QString::number(number);
}

QString caseTableKey(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Patient: return QStringLiteral("PatientID");
    case RecordKind::Tumor: return QStringLiteral("MedRefID");
    case RecordKind::Abstract: break;
    }
    return QStringLiteral("AbsRefID");
}

std::vector<CaseTableFields> caseTableFields(const NAACCRInfo& info)
{
    std::vector<CaseTableFields> tables;
    auto add = [&](RecordKind kind, int count, int (NAACCRInfo::*tableOf)(int) const) {
        for (int n = 1; n <= count; ++n) {
            CaseTableFields t{kind, n, caseTableName(kind, n), {}};
            for (int i = 1; i <= info.FieldCount(); ++i)
                if ((info.*tableOf)(i) == n)
                    t.fieldIndexes.push_back(i);
            tables.push_back(std::move(t));
        }
    };
    add(RecordKind::Patient, info.PatientTableCount(), &NAACCRInfo::PatientTableNumber);
    add(RecordKind::Tumor, info.TumorTableCount(), &NAACCRInfo::TumorTableNumber);
    add(RecordKind::Abstract, info.AbstractTableCount(), &NAACCRInfo::AbstractTableNumber);
    return tables;
}

} // namespace quendle::dataobjects
