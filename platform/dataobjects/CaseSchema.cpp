#include "platform/dataobjects/CaseSchema.h"

#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"

#include <QSet>

namespace quendle::dataobjects {

namespace {

struct SystemColumn {
    const char* name;
    const char* type;
};

// Columns of table 1 of each kind that no dictionary row describes.
const SystemColumn kPatientColumns[] = {
    {"REMARKS", "TEXT"},          {"SOUNDEX", "VARCHAR(4)"},       {"DATECREATED", "VARCHAR(8)"},
    {"Status1", "INTEGER"},       {"NAMEX", "VARCHAR(100)"},       {"CaseLockedBy", "VARCHAR(3)"},
    {"CaseLockedTime", "@TIMESTAMP@"},
};
const SystemColumn kTumorColumns[] = {
    {"PatientID", "BIGINT"}, {"REMARKS", "TEXT"}, {"DATECREATED", "VARCHAR(8)"},
};
const SystemColumn kAbstractColumns[] = {
    {"PatientID", "BIGINT"},        {"MedRefID", "BIGINT"},         {"Status1", "INTEGER"},
    {"Status2", "INTEGER"},         {"STATUSDATE1", "VARCHAR(8)"},  {"STATUSDATE2", "VARCHAR(8)"},
    {"NAMEX", "VARCHAR(100)"},      {"REMARKS", "TEXT"},            {"DATECREATED", "VARCHAR(8)"},
    {"HeldFor", "VARCHAR(3)"},      {"AbstractLockedBy", "VARCHAR(3)"}, {"AbstractLockedT", "@TIMESTAMP@"},
};

// Unpositioned text items (NAMEX, ...) get room for what the program composes into them.
constexpr int kUnpositionedTextLength = 255;
// The widest numbers of the two integer column types, as text (sign included).
constexpr int kIntegerWidth = 11;
constexpr int kBigintWidth = 20;

bool isIntegerColumn(const QString& name)
{
    return name.compare(QLatin1String("Status1"), Qt::CaseInsensitive) == 0;
}

QString itemColumnType(const NAACCRInfo& info, int i)
{
    const QString name = info.FieldName(i);
    if (isNumericCaseColumn(name))
        return isIntegerColumn(name) ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    const int length = info.FieldLength(i);
    return QStringLiteral("VARCHAR(%1)").arg(length > 0 ? length : kUnpositionedTextLength);
}

} // namespace

int caseColumnWidth(const NAACCRInfo& info, int i)
{
    const QString name = info.FieldName(i);
    if (isNumericCaseColumn(name))
        return isIntegerColumn(name) ? kIntegerWidth : kBigintWidth;
    const int length = info.FieldLength(i);
    return length > 0 ? length : kUnpositionedTextLength;
}

bool isNumericCaseColumn(const QString& column)
{
    static const QSet<QString> numeric = [] {
        QSet<QString> s{QStringLiteral("PATIENTID"), QStringLiteral("MEDREFID"), QStringLiteral("ABSREFID"),
                        QStringLiteral("STATUS1"), QStringLiteral("STATUS2")};
        for (int m = 1; m <= NAACCRInfo::ProjectIdCount; ++m)
            s.insert(QStringLiteral("PROJECT%1").arg(m));
        return s;
    }();
    return numeric.contains(column.toUpper());
}

std::vector<CaseTableDefinition> caseTableDefinitions(const NAACCRInfo& info)
{
    std::vector<CaseTableDefinition> result;
    for (const CaseTableFields& t : caseTableFields(info)) {
        CaseTableDefinition d{t.kind, t.number, t.table, {}, {}};
        const QString key = caseTableKey(t.kind);
        QStringList columns{key + QStringLiteral(" BIGINT NOT NULL PRIMARY KEY")};
        QSet<QString> seen{key.toUpper()};
        for (int i : t.fieldIndexes) {
            const QString name = db::checkedIdentifier(info.FieldName(i));
            if (seen.contains(name.toUpper()))
                continue;
            seen.insert(name.toUpper());
            columns << name + QLatin1Char(' ') + itemColumnType(info, i);
        }
        if (t.number == 1) {
            auto addSystem = [&](const auto& list) {
                for (const SystemColumn& c : list) {
                    const QString name = QString::fromLatin1(c.name);
                    if (!seen.contains(name.toUpper())) {
                        seen.insert(name.toUpper());
                        columns << name + QLatin1Char(' ') + QLatin1String(c.type);
                    }
                }
                for (int m = 1; m <= NAACCRInfo::ProjectIdCount; ++m) {
                    const QString name = QStringLiteral("PROJECT%1").arg(m);
                    if (!seen.contains(name))
                        columns << name + QStringLiteral(" SMALLINT DEFAULT 0");
                    seen.insert(name);
                }
            };
            switch (t.kind) {
            case RecordKind::Patient:
                addSystem(kPatientColumns);
                d.indexes << QStringLiteral("CREATE INDEX PATIENTS_NAMEX ON PATIENTS (NAMEX)")
                          << QStringLiteral("CREATE INDEX PATIENTS_SOUNDEX ON PATIENTS (SOUNDEX)");
                break;
            case RecordKind::Tumor:
                addSystem(kTumorColumns);
                d.indexes << QStringLiteral("CREATE INDEX MEDICALSUM_PatientID ON MEDICALSUM (PatientID)");
                break;
            case RecordKind::Abstract:
                addSystem(kAbstractColumns);
                d.indexes << QStringLiteral("CREATE INDEX ABSTRACTS_PatientID ON ABSTRACTS (PatientID)")
                          << QStringLiteral("CREATE INDEX ABSTRACTS_MedRefID ON ABSTRACTS (MedRefID)")
                          << QStringLiteral("CREATE INDEX ABSTRACTS_Status1 ON ABSTRACTS (Status1)");
                break;
            }
        }
        d.columns = columns.join(QStringLiteral(", "));
        result.push_back(std::move(d));
    }
    return result;
}

void createCaseTables(db::Connection& main, const NAACCRInfo& info)
{
    for (const CaseTableDefinition& d : caseTableDefinitions(info)) {
        main.createTable(d.table, d.columns);
        for (const QString& index : d.indexes)
            main.exec(index);
    }
}

} // namespace quendle::dataobjects
