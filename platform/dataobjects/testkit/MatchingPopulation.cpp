#include "platform/dataobjects/testkit/MatchingPopulation.h"
#include "platform/dataobjects/testkit/GeneratorRandom.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <random>

namespace quendle::dataobjects::testkit {

namespace {

// The most common surnames, each about one percent of the patients.
const char* const kCommonLast[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS",
                                   "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ", "WILSON", "ANDERSON", "TAYLOR",
                                   "THOMAS", "MOORE", "JACKSON", "MARTIN", "LEE"};
// Rarer surnames are built from these parts.
const char* const kHeads[] = {"AB", "BAR", "BEL", "BRAN", "CAL", "CAR", "COR", "DAL", "DEN", "DRO", "EL", "FAR",
                              "FEN", "GAL", "GOR", "HAL", "HEN", "IV", "JAN", "KAL", "KER", "LAN", "LOR", "MAL",
                              "MER", "NOR", "OL", "PAR", "PEN", "QUIN", "RAD", "ROS", "SAL", "SEV", "TAL", "TOR",
                              "UL", "VAN", "VEL", "WAL", "WEN", "YAR", "ZEL", "STR", "GRIM", "THOR", "BLAK", "CRO"};
const char* const kMiddles[] = {"", "", "A", "E", "I", "O", "U", "AN", "ER", "IN", "OW", "EL", "AR", "IT"};
const char* const kTails[] = {"SON", "MAN", "TON", "BERG", "FIELD", "LEY", "WOOD", "STEIN", "SKI", "OV", "EZ",
                              "INI", "ELLI", "ER", "ARD", "OCK", "ING", "HAM", "WICK", "DALE", "MORE", "BY", "AS",
                              "EN", "IK", "OS", "UN", "ETT", "ISH", "AULT"};

struct Given {
    const char* name;
    const char* nick; // "" when the name has no usual short form
};
const Given kMale[] = {{"JAMES", "JIM"},     {"JOHN", "JACK"},      {"ROBERT", "BOB"},   {"MICHAEL", "MIKE"},
                       {"WILLIAM", "BILL"},  {"DAVID", "DAVE"},     {"RICHARD", "DICK"}, {"JOSEPH", "JOE"},
                       {"THOMAS", "TOM"},    {"CHARLES", "CHUCK"},  {"DANIEL", "DAN"},   {"MATTHEW", "MATT"},
                       {"ANTHONY", "TONY"},  {"DONALD", "DON"},     {"STEVEN", "STEVE"}, {"PAUL", ""},
                       {"ANDREW", "ANDY"},   {"KENNETH", "KEN"},    {"GEORGE", ""},      {"EDWARD", "ED"},
                       {"RONALD", "RON"},    {"TIMOTHY", "TIM"},    {"JEFFREY", "JEFF"}, {"GARY", ""},
                       {"LARRY", ""},        {"FRANK", ""},         {"SCOTT", ""},       {"ERIC", ""},
                       {"RAYMOND", "RAY"},   {"GREGORY", "GREG"},   {"SAMUEL", "SAM"},   {"PATRICK", "PAT"},
                       {"PETER", "PETE"},    {"HENRY", "HANK"},     {"WALTER", "WALT"},  {"ARTHUR", "ART"},
                       {"ALBERT", "AL"},     {"HAROLD", "HAL"},     {"CARL", ""},        {"ROGER", ""}};
const Given kFemale[] = {{"MARY", ""},        {"PATRICIA", "PATTY"}, {"JENNIFER", "JENNY"}, {"LINDA", ""},
                         {"ELIZABETH", "BETH"}, {"BARBARA", "BARB"}, {"SUSAN", "SUE"},      {"JESSICA", "JESS"},
                         {"SARAH", ""},       {"KAREN", ""},         {"NANCY", ""},         {"LISA", ""},
                         {"MARGARET", "PEGGY"}, {"BETTY", ""},       {"DOROTHY", "DOT"},    {"SANDRA", "SANDY"},
                         {"ASHLEY", ""},      {"KIMBERLY", "KIM"},   {"DONNA", ""},         {"EMILY", ""},
                         {"CAROL", ""},       {"MICHELLE", ""},      {"AMANDA", "MANDY"},   {"MELISSA", "MISSY"},
                         {"DEBORAH", "DEBBIE"}, {"STEPHANIE", ""},   {"REBECCA", "BECKY"},  {"LAURA", ""},
                         {"HELEN", ""},       {"SHARON", ""},        {"CYNTHIA", "CINDY"},  {"KATHLEEN", "KATHY"},
                         {"ANNA", ""},        {"SHIRLEY", ""},       {"RUTH", ""},          {"JUDITH", "JUDY"},
                         {"VIRGINIA", "GINNY"}, {"CATHERINE", "CATHY"}, {"CHRISTINE", "CHRIS"}, {"JOAN", ""}};

template <size_t N>
QString pick(Rng& rng, const char* const (&pool)[N])
{
    return QString::fromLatin1(pool[rng.below(static_cast<int>(N))]);
}

QString surname(Rng& rng)
{
    if (rng.chance(0.2))
        return pick(rng, kCommonLast);
    return pick(rng, kHeads) + pick(rng, kMiddles) + pick(rng, kTails);
}

const Given& given(Rng& rng, const QString& sex)
{
    if (sex == QLatin1String("1"))
        return kMale[rng.below(static_cast<int>(std::size(kMale)))];
    return kFemale[rng.below(static_cast<int>(std::size(kFemale)))];
}

QString withTypo(Rng& rng, const QString& name)
{
    if (name.size() < 3)
        return name + QLatin1Char('E');
    QString s = name;
    const int k = 1 + rng.below(static_cast<int>(s.size()) - 2); // keep the first letter, as most typos do
    switch (rng.below(3)) {
    case 0:
        if (s.at(k) != s.at(k + 1)) {
            std::swap(s[k], s[k + 1]);
            break;
        }
        [[fallthrough]];
    case 1: {
        QChar c;
        do
            c = QLatin1Char(static_cast<char>('A' + rng.below(26)));
        while (c == s.at(k));
        s[k] = c;
        break;
    }
    default:
        s.remove(k, 1);
    }
    return s;
}

class Maker {
public:
    explicit Maker(std::uint32_t seed) : rng(seed) {}

    PopulationPatient person(const QString& sex, int fromYear, int toYear)
    {
        PopulationPatient p;
        p.sex = sex;
        p.last = surname(rng);
        p.first = QString::fromLatin1(given(rng, sex).name);
        p.middle = QString(QLatin1Char(static_cast<char>('A' + rng.below(26))));
        p.birth = storedDate(rng.between(fromYear, toYear), rng.between(1, 12), rng.between(1, 28));
        p.ssn = ssn();
        return p;
    }
    PopulationPatient person() { return person(rng.below(2) == 0 ? QStringLiteral("1") : QStringLiteral("2"), 1925, 1990); }

    QString ssn()
    {
        QString s;
        do
            s = QString::number(100000000 + rng.below(799999999));
        while (usedSsn.contains(s));
        usedSsn.insert(s);
        return s;
    }
    PopulationPatient twinOf(const PopulationPatient& p)
    {
        PopulationPatient t = person();
        t.last = p.last;
        t.birth = p.birth;
        t.middle = p.middle;
        while (t.first == p.first)
            t.first = QString::fromLatin1(given(rng, t.sex).name);
        return t;
    }
    // A son of a father: the father's names, a suffix JR, born 20 to 35 years later.
    PopulationPatient sonOf(PopulationPatient& father)
    {
        PopulationPatient s = person();
        s.sex = QStringLiteral("1");
        s.last = father.last;
        s.first = father.first;
        s.middle = father.middle;
        s.suffix = QStringLiteral("JR");
        const int year = father.birth.left(4).toInt() + rng.between(20, 35);
        s.birth = storedDate(year, rng.between(1, 12), rng.between(1, 28));
        return s;
    }

    Rng rng;
    QSet<QString> usedSsn;
};

QHash<QString, QString> fieldsOf(const PopulationPatient& p)
{
    return {{QStringLiteral("LastName"), p.last},     {QStringLiteral("FirstName"), p.first},
            {QStringLiteral("MiddleName"), p.middle}, {QStringLiteral("NameSuffix"), p.suffix},
            {QStringLiteral("NameMaiden"), p.maiden}, {QStringLiteral("SEX"), p.sex},
            {QStringLiteral("BIRTHDATE"), p.birth},   {QStringLiteral("SOCSEC"), p.ssn}};
}

} // namespace

QString incomingKindName(IncomingKind kind)
{
    switch (kind) {
    case IncomingKind::Exact: return QStringLiteral("exact");
    case IncomingKind::NameTypo: return QStringLiteral("name typo");
    case IncomingKind::Nickname: return QStringLiteral("nickname");
    case IncomingKind::SwappedDate: return QStringLiteral("day/month swapped");
    case IncomingKind::Married: return QStringLiteral("married surname");
    case IncomingKind::MissingSsn: return QStringLiteral("missing SSN");
    case IncomingKind::NewPatient: return QStringLiteral("new patient");
    case IncomingKind::Twin: return QStringLiteral("twin of a patient");
    case IncomingKind::Relative: return QStringLiteral("father or son of a patient");
    case IncomingKind::CommonName: return QStringLiteral("common name");
    }
    return {};
}

MatchingPopulation generateMatchingPopulation(const PopulationOptions& o)
{
    Maker m(o.seed);
    MatchingPopulation pop;
    auto add = [&](PopulationPatient p) {
        p.id = static_cast<std::int64_t>(pop.registry.size()) + 1;
        pop.registry.push_back(std::move(p));
    };
    while (static_cast<int>(pop.registry.size()) < o.patients) {
        PopulationPatient p = m.person();
        if (m.rng.chance(o.twinRate)) {
            PopulationPatient twin = m.twinOf(p);
            add(p);
            add(twin);
        } else if (m.rng.chance(o.fatherSonRate)) {
            p.sex = QStringLiteral("1");
            p.first = QString::fromLatin1(given(m.rng, p.sex).name);
            p.birth = storedDate(m.rng.between(1925, 1955), m.rng.between(1, 12), m.rng.between(1, 28));
            PopulationPatient son = m.sonOf(p);
            if (m.rng.chance(0.5))
                p.suffix = QStringLiteral("SR");
            add(p);
            add(son);
        } else {
            add(p);
        }
    }
    pop.registry.resize(static_cast<std::size_t>(o.patients));

    auto nickname = [](const PopulationPatient& p) -> QString {
        for (const Given& g : kMale)
            if (p.first == QLatin1String(g.name))
                return QString::fromLatin1(g.nick);
        for (const Given& g : kFemale)
            if (p.first == QLatin1String(g.name))
                return QString::fromLatin1(g.nick);
        return {};
    };

    for (int n = 0; n < o.incoming; ++n) {
        IncomingAbstract a;
        if (m.rng.chance(o.newPatientRate)) {
            PopulationPatient fresh = m.person();
            a.kind = IncomingKind::NewPatient;
            if (m.rng.chance(o.hardNonMatchRate)) {
                const PopulationPatient& near = pop.registry[static_cast<std::size_t>(m.rng.below(o.patients))];
                switch (m.rng.below(3)) {
                case 0:
                    fresh = m.twinOf(near);
                    a.kind = IncomingKind::Twin;
                    break;
                case 1: {
                    PopulationPatient father = near;
                    fresh = m.sonOf(father);
                    a.kind = IncomingKind::Relative;
                    break;
                }
                default:
                    fresh = m.person();
                    fresh.last = pick(m.rng, kCommonLast);
                    a.kind = IncomingKind::CommonName;
                }
            }
            if (m.rng.chance(o.missingSsnRate))
                fresh.ssn.clear();
            a.fields = fieldsOf(fresh);
        } else {
            const PopulationPatient& truth = pop.registry[static_cast<std::size_t>(m.rng.below(o.patients))];
            PopulationPatient seen = truth;
            a.truePatient = truth.id;
            if (m.rng.chance(o.nameTypoRate)) {
                a.kind = IncomingKind::NameTypo;
                if (m.rng.below(2) == 0)
                    seen.last = withTypo(m.rng, seen.last);
                else
                    seen.first = withTypo(m.rng, seen.first);
            }
            if (m.rng.chance(o.nicknameRate) && !nickname(seen).isEmpty()) {
                a.kind = IncomingKind::Nickname;
                seen.first = nickname(seen);
            }
            if (m.rng.chance(o.swappedDateRate) && seen.birth.right(2).toInt() <= 12 &&
                seen.birth.mid(4, 2) != seen.birth.right(2)) {
                a.kind = IncomingKind::SwappedDate;
                seen.birth = seen.birth.left(4) + seen.birth.right(2) + seen.birth.mid(4, 2);
            }
            if (seen.sex == QLatin1String("2") && m.rng.chance(o.marriedRate)) {
                a.kind = IncomingKind::Married;
                if (m.rng.below(2) == 0)
                    seen.maiden = seen.last;
                seen.last = surname(m.rng);
            }
            if (m.rng.chance(o.missingSsnRate)) {
                if (a.kind == IncomingKind::Exact)
                    a.kind = IncomingKind::MissingSsn;
                seen.ssn.clear();
            }
            a.fields = fieldsOf(seen);
        }
        pop.incoming.push_back(std::move(a));
    }
    return pop;
}

void writePopulation(db::Connection& main, const std::vector<PopulationPatient>& registry,
                     const std::function<QString(const QString&)>& soundex)
{
    const bool second = main.tableExists(QStringLiteral("PATIENTS_2"));
    db::atomically(main, [&] {
        QSqlQuery one(main.database());
        QSqlQuery two(main.database());
        if (!one.prepare(QStringLiteral("INSERT INTO PATIENTS (PatientID, LastName, FirstName, MiddleName, SEX, "
                                        "BIRTHDATE, SOCSEC, SOUNDEX, NAMEX) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            throw AppError(5, QStringLiteral("writePopulation"), one.lastError().text());
        if (second && !two.prepare(QStringLiteral("INSERT INTO PATIENTS_2 (PatientID, NameSuffix, NameMaiden) "
                                                  "VALUES (?, ?, ?)")))
            throw AppError(5, QStringLiteral("writePopulation"), two.lastError().text());
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); };
        for (const PopulationPatient& p : registry) {
            const QVariantList values{qint64(p.id), p.last, p.first, orNull(p.middle), p.sex, p.birth, orNull(p.ssn),
                                      soundex(p.last), p.last + QStringLiteral(", ") + p.first};
            for (int k = 0; k < values.size(); ++k)
                one.bindValue(k, values.at(k));
            if (!one.exec())
                throw AppError(5, QStringLiteral("writePopulation"), one.lastError().text());
            if (second) {
                two.bindValue(0, qint64(p.id));
                two.bindValue(1, orNull(p.suffix));
                two.bindValue(2, orNull(p.maiden));
                if (!two.exec())
                    throw AppError(5, QStringLiteral("writePopulation"), two.lastError().text());
            }
        }
    });
}

} // namespace quendle::dataobjects::testkit
