#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::dataobjects::testkit {

// A registry of patients and incoming abstracts whose true patient is known, for measuring a
// patient matcher. Deterministic from the seed. Surnames follow a skewed distribution (a few
// very common names, many rare ones); the registry holds twins and fathers with sons.
struct PopulationOptions {
    std::uint32_t seed = 1;
    int patients = 2000;
    int incoming = 1000;
    double newPatientRate = 0.35;   // incoming abstracts of patients not in the registry
    double hardNonMatchRate = 0.5;  // of those: a twin, a son or father, or a very common name
    double nameTypoRate = 0.08;
    double nicknameRate = 0.08;
    double swappedDateRate = 0.05;  // birth day and month transposed (day <= 12)
    double marriedRate = 0.06;      // a woman's new surname, the old one in NameMaiden half the time
    double missingSsnRate = 0.3;
    double twinRate = 0.02;         // registry patients with a twin in the registry
    double fatherSonRate = 0.02;    // registry patients with a son (suffix JR) in the registry
};

struct PopulationPatient {
    std::int64_t id = 0;
    QString last, first, middle, suffix, sex, birth, ssn, maiden;
};

// Kinds of incoming abstracts, for the confusion report.
enum class IncomingKind { Exact, NameTypo, Nickname, SwappedDate, Married, MissingSsn, NewPatient, Twin, Relative, CommonName };
QString incomingKindName(IncomingKind kind);

struct IncomingAbstract {
    std::int64_t truePatient = 0; // 0: not in the registry
    IncomingKind kind = IncomingKind::Exact;
    QHash<QString, QString> fields; // LastName, FirstName, MiddleName, NameSuffix, NameMaiden, SEX, BIRTHDATE, SOCSEC
};

struct MatchingPopulation {
    std::vector<PopulationPatient> registry;
    std::vector<IncomingAbstract> incoming;
};

MatchingPopulation generateMatchingPopulation(const PopulationOptions& options);

// Writes the registry into PATIENTS (PatientID, LastName, FirstName, MiddleName, NameSuffix,
// NameMaiden, SEX, BIRTHDATE, SOCSEC, SOUNDEX, NAMEX) in one transaction, one prepared insert.
void writePopulation(db::Connection& main, const std::vector<PopulationPatient>& registry,
                     const std::function<QString(const QString&)>& soundex);

} // namespace quendle::dataobjects::testkit
