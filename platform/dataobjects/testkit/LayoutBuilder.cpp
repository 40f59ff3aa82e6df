#include "platform/dataobjects/testkit/LayoutBuilder.h"

#include <algorithm>

namespace quendle::dataobjects::testkit {

LayoutBuilder::LayoutBuilder()
{
    m_settings.dictionaryTable = QStringLiteral("NAACCRLayout");
    m_settings.version = QStringLiteral("A");
    m_settings.recordTypeStart = 1;
    m_settings.versionStart = 2;
    m_settings.projectIdsStart = 3;
    m_settings.tumorTableCount = 2;
    m_settings.abstractTableCount = 3;
    m_settings.editsLayout = QStringLiteral("Test Record A");
    m_settings.altEditsLayout = QStringLiteral("Test Record C");
    m_settings.editsMetafile = QStringLiteral("test.rmf");
    field(10, QStringLiteral("RECTYPE"), 1, QStringLiteral("S"), 1);
    field(50, QStringLiteral("NAACCRRecVer"), 1, QStringLiteral("S"), 2);
    m_nextColumn = 23;
}

LayoutRow& LayoutBuilder::last()
{
    return m_lastIsText ? m_texts[m_lastIndex] : m_fields[m_lastIndex];
}

LayoutBuilder& LayoutBuilder::field(int item, const QString& name, int length, const QString& dataType, int start)
{
    LayoutRow r;
    r.itemNumber = item;
    r.fieldName = name;
    r.description = name;
    r.fieldLength = length;
    r.columnStart = start > 0 ? start : m_nextColumn;
    r.justification = dataType;
    // As in the delivered layout: dates and zero-padded codes are numeric.
    r.prompting = dataType == QLatin1String("D") || dataType == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("S");
    r.entryCheck = QStringLiteral("S");
    r.absTable = 1;
    if (start <= 0)
        m_nextColumn += length;
    else
        m_nextColumn = std::max(m_nextColumn, start + length);
    m_fields.push_back(r);
    m_lastIsText = false;
    m_lastIndex = m_fields.size() - 1;
    return *this;
}

LayoutBuilder& LayoutBuilder::text(int item, const QString& name, int length)
{
    LayoutRow r;
    r.itemNumber = item;
    r.fieldName = name;
    r.description = name;
    r.fieldLength = length;
    r.justification = QStringLiteral("S");
    r.prompting = QStringLiteral("X");
    r.entryCheck = QStringLiteral("X");
    m_texts.push_back(r);
    m_lastIsText = true;
    m_lastIndex = m_texts.size() - 1;
    return *this;
}

LayoutBuilder& LayoutBuilder::unpositioned(int item, const QString& name)
{
    field(item, name, 0, QStringLiteral("S"), 0);
    last().columnStart = 0;
    last().prompting = QStringLiteral("K");
    last().entryCheck = QStringLiteral("K");
    return *this;
}

LayoutBuilder& LayoutBuilder::patient(int table)
{
    last().patTable = table;
    last().patGrid = table > 0;
    return *this;
}

LayoutBuilder& LayoutBuilder::tumor(int table)
{
    last().medTable = table;
    last().medGrid = table > 0;
    return *this;
}

LayoutBuilder& LayoutBuilder::abstractTable(int table)
{
    last().absTable = table;
    return *this;
}

LayoutBuilder& LayoutBuilder::prompting(const QString& kind, const QString& value)
{
    last().prompting = kind;
    last().promptingValue = value;
    if (kind == QLatin1String("T"))
        last().entryCheck = kind;
    return *this;
}

LayoutBuilder& LayoutBuilder::entryCheck(const QString& code)
{
    last().entryCheck = code;
    return *this;
}

LayoutBuilder& LayoutBuilder::lookup(const QString& spec)
{
    last().lookupSpec = spec;
    return *this;
}

LayoutBuilder& LayoutBuilder::unknownValues(const QString& codes)
{
    last().unknownValues = codes;
    return *this;
}

LayoutBuilder& LayoutBuilder::protectedField()
{
    last().isProtected = true;
    return *this;
}

LayoutBuilder& LayoutBuilder::title(const QString& t)
{
    last().description = t;
    return *this;
}

LayoutBuilder& LayoutBuilder::parent(int item)
{
    last().parentItem = item;
    return *this;
}

LayoutBuilder& LayoutBuilder::version(const QString& v)
{
    m_settings.version = v;
    return *this;
}

LayoutBuilder& LayoutBuilder::recordLengths(int a, int c, int i)
{
    m_lengthA = a;
    m_lengthC = c;
    m_lengthI = i;
    return *this;
}

std::vector<LayoutRow> LayoutBuilder::rows() const
{
    int end = 22;
    for (const LayoutRow& r : m_fields)
        if (r.fieldLength > 0)
            end = std::max(end, r.columnStart + r.fieldLength - 1);
    std::vector<LayoutRow> out;
    int seq = 1;
    int col = (m_lengthC > 0 ? m_lengthC : end) + 1;
    for (LayoutRow r : m_texts) {
        r.entrySequence = seq++;
        r.columnStart = r.fieldLength > 0 ? col : 0;
        col += r.fieldLength;
        out.push_back(r);
    }
    std::vector<LayoutRow> fields = m_fields;
    std::stable_sort(fields.begin(), fields.end(), [](const LayoutRow& a, const LayoutRow& b) {
        // Unpositioned fields last, the rest by column.
        const int ka = a.fieldLength > 0 ? a.columnStart : 1 << 30;
        const int kb = b.fieldLength > 0 ? b.columnStart : 1 << 30;
        return ka < kb;
    });
    for (LayoutRow r : fields) {
        r.entrySequence = seq++;
        out.push_back(r);
    }
    return out;
}

LayoutSettings LayoutBuilder::settings() const
{
    LayoutSettings s = m_settings;
    int end = 22, textEnd = 0;
    for (const LayoutRow& r : m_fields)
        if (r.fieldLength > 0)
            end = std::max(end, r.columnStart + r.fieldLength - 1);
    for (const LayoutRow& r : m_texts)
        textEnd += r.fieldLength;
    s.recordLengthI = m_lengthI > 0 ? m_lengthI : end;
    s.recordLengthC = m_lengthC > 0 ? m_lengthC : end;
    s.recordLengthA = m_lengthA > 0 ? m_lengthA : s.recordLengthC + textEnd;
    return s;
}

NAACCRInfo LayoutBuilder::build() const
{
    return NAACCRInfo::load(rows(), settings());
}

LayoutBuilder smallLayout()
{
    LayoutBuilder b;
    b.text(2520, QStringLiteral("TextDxProcPE"), 40).title(QStringLiteral("Text--DX Proc--PE"));
    b.text(2680, QStringLiteral("TextRemarks"), 60).title(QStringLiteral("Text--Remarks"));
    b.field(40, QStringLiteral("REGISTRYID"), 10, QStringLiteral("Y"));
    b.field(20, QStringLiteral("PatientID"), 8, QStringLiteral("Y")).patient(1).tumor(1).protectedField();
    b.field(90, QStringLiteral("DxCounty"), 3).tumor(1).prompting(QStringLiteral("F")).entryCheck(QStringLiteral("F"))
        .lookup(QStringLiteral("COUNTY")).unknownValues(QStringLiteral("999"));
    b.field(160, QStringLiteral("RACE1"), 2, QStringLiteral("Y")).patient(1).unknownValues(QStringLiteral("99"));
    b.field(220, QStringLiteral("SEX"), 1).patient(1).prompting(QStringLiteral("T"), QStringLiteral("SexTab"))
        .unknownValues(QStringLiteral("9"));
    b.field(230, QStringLiteral("AgeDx"), 3, QStringLiteral("Y")).tumor(1).entryCheck(QStringLiteral("H"))
        .unknownValues(QStringLiteral("999"));
    b.field(240, QStringLiteral("BIRTHDATE"), 8, QStringLiteral("D")).patient(1).title(QStringLiteral("Date of Birth"));
    b.field(380, QStringLiteral("SeqNumCentr"), 2, QStringLiteral("Y")).tumor(1).protectedField();
    b.field(390, QStringLiteral("DxDate"), 8, QStringLiteral("D")).tumor(1).title(QStringLiteral("Date of Diagnosis"));
    b.field(400, QStringLiteral("PSite"), 4).tumor(1);
    b.field(410, QStringLiteral("Laterality"), 1).tumor(2).abstractTable(2);
    b.field(490, QStringLiteral("DxConf"), 1).tumor(2).abstractTable(2);
    b.field(522, QStringLiteral("HistTypeICDO3"), 4).tumor(1);
    b.field(523, QStringLiteral("BehaviorICDO3"), 1).tumor(1);
    b.field(540, QStringLiteral("RepHosp"), 10, QStringLiteral("Y"));
    b.field(560, QStringLiteral("SeqNumHosp"), 2, QStringLiteral("Y")).abstractTable(2);
    b.field(580, QStringLiteral("Date1stCont"), 8, QStringLiteral("D")).abstractTable(3);
    b.field(1750, QStringLiteral("DateLastContact"), 8, QStringLiteral("D")).patient(1);
    b.field(1760, QStringLiteral("VITALSTATUS"), 1).patient(1);
    b.field(2230, QStringLiteral("LastName"), 20).patient(1);
    b.field(2240, QStringLiteral("FirstName"), 15).patient(1);
    b.field(2250, QStringLiteral("MiddleName"), 10).patient(1);
    b.field(2320, QStringLiteral("SOCSEC"), 9).patient(1);
    b.field(9100, QStringLiteral("AbsRefID"), 10, QStringLiteral("Y")).protectedField();
    b.field(9140, QStringLiteral("DatePtUpdated"), 8, QStringLiteral("D")).patient(2).abstractTable(0);
    b.unpositioned(9110, QStringLiteral("MedRefID")).tumor(1);
    b.unpositioned(9120, QStringLiteral("Status1")).patient(1);
    b.unpositioned(9130, QStringLiteral("NAMEX")).patient(1);
    return b;
}

} // namespace quendle::dataobjects::testkit
