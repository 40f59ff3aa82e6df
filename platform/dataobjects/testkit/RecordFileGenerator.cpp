#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/dataobjects/testkit/GeneratorRandom.h"

#include "platform/error/AppError.h"

#include <QFile>
#include <QPair>
#include <QSet>
#include <random>

namespace quendle::dataobjects::testkit {

namespace {

const char* const kLastNames[] = {"SMITH",  "JOHNSON", "WILLIAMS", "BROWN",  "JONES",   "MILLER", "DAVIS",
                                  "GARCIA", "WILSON",  "ANDERSON", "TAYLOR", "THOMAS",  "MOORE",  "MARTIN",
                                  "JACKSON", "THOMPSON", "WHITE",  "HARRIS", "CLARK",   "LEWIS",  "ROBINSON",
                                  "WALKER", "YOUNG",   "ALLEN",    "KING",   "WRIGHT",  "SCOTT",  "HILL"};
const char* const kMaleNames[] = {"JAMES", "JOHN", "ROBERT", "MICHAEL", "WILLIAM", "DAVID", "RICHARD", "JOSEPH",
                                  "THOMAS", "CHARLES", "DANIEL", "MATTHEW"};
const char* const kFemaleNames[] = {"MARY", "PATRICIA", "JENNIFER", "LINDA", "ELIZABETH", "BARBARA", "SUSAN",
                                    "JESSICA", "SARAH", "KAREN", "NANCY", "LISA"};
const char* const kSites[] = {"C509", "C619", "C180", "C341", "C443", "C679", "C739", "C541"};
const char* const kHistologies[] = {"8140", "8500", "8070", "8720", "8010", "8120"};

template <size_t N>
QString pick(Rng& rng, const char* const (&pool)[N])
{
    return QString::fromLatin1(pool[rng.below(static_cast<int>(N))]);
}

QString digits(Rng& rng, int length)
{
    QString s;
    s.reserve(length);
    for (int k = 0; k < length; ++k)
        s += QLatin1Char(static_cast<char>('0' + rng.below(10)));
    return s;
}

QString randomDate(Rng& rng, int fromYear, int toYear)
{
    return storedDate(rng.between(fromYear, toYear), rng.between(1, 12), rng.between(1, 28));
}

QString withTypo(Rng& rng, const QString& name)
{
    if (name.size() < 2)
        return name + QLatin1Char('X');
    QString s = name;
    const int k = rng.below(static_cast<int>(s.size()) - 1);
    if (rng.below(2) == 0 && s.at(k) != s.at(k + 1)) {
        std::swap(s[k], s[k + 1]); // transposition
    } else {
        QChar c;
        do
            c = QLatin1Char(static_cast<char>('A' + rng.below(26)));
        while (c == s.at(k));
        s[k] = c; // substitution
    }
    return s;
}

struct Patient {
    QString last, first, middle, sex, birth, ssn, race, hispanic, vital, lastContact;
};

struct Tumor {
    QString dxDate, site, histology, behavior, laterality, grade, dxConf, typeRepSrc, county, age;
};

class Filler {
public:
    Filler(const NAACCRInfo& info, FieldValues& values) : m_info(info), m_values(values) {}
    void set(const char* name, const QString& value)
    {
        const int i = m_info.IndexOfField(QString::fromLatin1(name));
        if (i > 0 && m_info.FieldLength(i) > 0)
            m_values.set(i, value.left(m_info.FieldLength(i)));
    }

private:
    const NAACCRInfo& m_info;
    FieldValues& m_values;
};

} // namespace

QByteArray frameRecords(const QStringList& records, bool crlf)
{
    QByteArray out;
    for (const QString& r : records) {
        out += r.toLatin1();
        if (crlf)
            out += "\r\n";
    }
    return out;
}

void writeRecordFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw AppError(75, QStringLiteral("writeRecordFile"), QStringLiteral("Could not write %1: %2").arg(path, f.errorString()));
}

GeneratedFile generateRecordFile(const NAACCRInfo& info, const GeneratorOptions& o)
{
    Rng rng(o.seed);
    GeneratedFile file;
    QStringList texts;
    const int facilities = std::max(1, o.facilities);
    int absRefId = 0;

    for (int p = 1; p <= o.patients; ++p) {
        Patient pt;
        pt.sex = rng.below(2) == 0 ? QStringLiteral("1") : QStringLiteral("2");
        pt.last = pick(rng, kLastNames);
        pt.first = pt.sex == QLatin1String("1") ? pick(rng, kMaleNames) : pick(rng, kFemaleNames);
        pt.middle = QString(QLatin1Char(static_cast<char>('A' + rng.below(26))));
        pt.birth = randomDate(rng, 1920, 1980);
        pt.ssn = QString::number(100000000 + rng.below(800000000));
        pt.race = QStringLiteral("0%1").arg(rng.between(1, 3));
        pt.hispanic = QString::number(rng.below(2));
        pt.vital = QString::number(rng.below(2));
        pt.lastContact = randomDate(rng, 2009, 2010);

        const int tumors = rng.between(1, std::max(1, o.maxTumorsPerPatient));
        for (int t = 1; t <= tumors; ++t) {
            Tumor tm;
            tm.dxDate = randomDate(rng, 2000, 2008);
            tm.site = pick(rng, kSites);
            tm.histology = pick(rng, kHistologies);
            tm.behavior = QStringLiteral("3");
            tm.laterality = QString::number(rng.below(3));
            tm.grade = QString::number(rng.between(1, 4));
            tm.dxConf = QStringLiteral("1");
            tm.typeRepSrc = QStringLiteral("1");
            tm.county = QStringLiteral("%1").arg(rng.between(1, 99), 3, 10, QLatin1Char('0'));
            tm.age = QStringLiteral("%1").arg(tm.dxDate.left(4).toInt() - pt.birth.left(4).toInt(), 3, 10, QLatin1Char('0'));

            std::vector<int> reporters{rng.below(facilities) + 1};
            if (facilities > 1 && rng.chance(o.otherFacilityRate)) {
                int other = rng.below(facilities - 1) + 1;
                if (other >= reporters[0])
                    ++other;
                reporters.push_back(other);
            }
            for (int facility : reporters) {
                GeneratedRecord rec;
                rec.patient = p;
                rec.tumor = t;
                rec.facility = facility;
                FieldValues v(info.FieldCount());
                Filler f(info, v);

                QString last = pt.last, first = pt.first, birth = pt.birth;
                if (rng.chance(o.nameTypoRate)) {
                    rec.nameTypo = true;
                    if (rng.below(2) == 0)
                        last = withTypo(rng, last);
                    else
                        first = withTypo(rng, first);
                }
                if (rng.chance(o.swappedDateRate)) {
                    const int month = birth.mid(4, 2).toInt(), day = birth.mid(6, 2).toInt();
                    if (day <= 12 && day != month) {
                        birth = storedDate(birth.left(4).toInt(), day, month);
                        rec.swappedDate = true;
                    }
                }

                f.set("RECTYPE", o.recordType);
                f.set("NAACCRRecVer", info.Version().left(1));
                f.set("RegistryID", QStringLiteral("0000098765"));
                if (o.fillPatientId)
                    f.set("PatientID", QString::number(p));
                f.set("LastName", last);
                f.set("FirstName", first);
                f.set("MiddleName", pt.middle);
                f.set("SEX", pt.sex);
                f.set("BIRTHDATE", birth);
                f.set("SOCSEC", pt.ssn);
                f.set("RACE1", pt.race);
                f.set("HISPANIC", pt.hispanic);
                f.set("VITALSTATUS", pt.vital);
                f.set("DateLastContact", pt.lastContact);
                f.set("DxDate", tm.dxDate);
                f.set("PSite", tm.site);
                f.set("HistTypeICDO3", tm.histology);
                f.set("BehaviorICDO3", tm.behavior);
                f.set("Laterality", tm.laterality);
                f.set("Grade", tm.grade);
                f.set("DxConf", tm.dxConf);
                f.set("TypeRepSrc", tm.typeRepSrc);
                f.set("DxCounty", tm.county);
                f.set("DxState", QStringLiteral("WA"));
                f.set("AgeDx", tm.age);
                f.set("RepHosp", QStringLiteral("%1").arg(1000 + facility));
                f.set("SeqNumHosp", QStringLiteral("%1").arg(tumors == 1 ? 0 : t, 2, 10, QLatin1Char('0')));
                f.set("AbsRefID", QString::number(++absRefId));
                f.set("ABSTRACTOR", QStringLiteral("A%1").arg(facility, 2, 10, QLatin1Char('0')));
                f.set("Date1stCont", tm.dxDate);
                f.set("ClassCase", QStringLiteral("1"));

                if (o.withTexts) {
                    for (int j = 1; j <= info.TextFieldCount(); ++j) {
                        const int i = info.TextFieldIndex(j);
                        if (info.FieldLength(i) > 0)
                            v.set(i, QStringLiteral("%1 of patient %2 tumour %3 facility %4")
                                         .arg(info.FieldTitle(i)).arg(p).arg(t).arg(facility)
                                         .left(info.FieldLength(i)).trimmed());
                    }
                }
                if (o.fillAllFields) {
                    for (int i = 1; i <= info.FieldCount(); ++i) {
                        if (!info.IsPositioned(i) || info.IsTextField(i) || (v.at(i) && !v.at(i)->isEmpty()))
                            continue;
                        if (info.FieldStart(i) == info.RecordTypeStart() || info.FieldStart(i) == info.VersionStart())
                            continue;
                        v.set(i, info.IsDate(i) ? randomDate(rng, 1990, 2010) : digits(rng, info.FieldLength(i)));
                    }
                }
                if (rng.chance(0.3)) {
                    QString ids(NAACCRInfo::ProjectIdCount, QLatin1Char(' '));
                    ids[rng.below(NAACCRInfo::ProjectIdCount)] = QLatin1Char('1');
                    v.projectIds = ids;
                }

                rec.given = std::move(v);
                rec.text = buildRecordText(info, rec.given, o.kind);
                rec.values = parseRecordText(info, rec.text); // the stored forms as the text carries them
                texts << rec.text;
                file.records.push_back(std::move(rec));
            }
        }
    }
    file.bytes = frameRecords(texts, o.crlf);
    return file;
}

GeneratedFile generateSpecialFile(const NAACCRInfo& info, const GeneratorOptions& options, char type)
{
    GeneratorOptions o = options;
    o.kind = 1;
    const GeneratedFile abstracts = generateRecordFile(info, o);
    GeneratedFile file;
    QStringList texts;
    QSet<int> patientsSeen;
    QSet<QPair<int, int>> tumorsSeen;
    for (const GeneratedRecord& a : abstracts.records) {
        if (type == 'D' && patientsSeen.contains(a.patient))
            continue;
        if (type == 'M' && tumorsSeen.contains({a.patient, a.tumor}))
            continue;
        patientsSeen.insert(a.patient);
        tumorsSeen.insert({a.patient, a.tumor});

        GeneratedRecord rec = a;
        FieldValues v(info.FieldCount());
        for (int i = 1; i <= info.FieldCount(); ++i) {
            const bool keep = type == 'D' ? info.IsPatientField(i)
                : type == 'M'             ? info.IsTumorField(i)
                                          : (info.IsAbstractField(i) || info.IsTextField(i));
            if (keep && info.FieldStart(i) != info.RecordTypeStart())
                v.set(i, a.values.at(i));
        }
        rec.given = std::move(v);
        QString text = buildRecordText(info, rec.given, 1);
        text[0] = QLatin1Char(type);
        if (type == 'D')
            text.replace(1, 8, QString::number(a.patient).rightJustified(8, QLatin1Char(' ')));
        rec.text = text;
        rec.values = parseRecordText(info, text);
        texts << text;
        file.records.push_back(std::move(rec));
    }
    file.bytes = frameRecords(texts, o.crlf);
    return file;
}

} // namespace quendle::dataobjects::testkit
