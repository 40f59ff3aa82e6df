#pragma once

#include "main/linkage/LinkageSettings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class RecordObject;
}

namespace quendle::linkage {

// One candidate of a match: the patient's case number and its score.
struct MatchResult {
    qint32 PatientID = 0;
    qint16 Score = 0;
};

// What a matcher reads of the incoming abstract: the value of a field by name, nothing when
// the field is empty or unknown.
using AbstractFields = std::function<std::optional<QString>(const QString& fieldName)>;

// The fields of the current row of a record object.
AbstractFields fieldsOf(const dataobjects::RecordObject& abstract);

// A patient matcher: answers ",id:score,id:score..." best first, empty when none qualifies.
class PatientMatcher {
public:
    virtual ~PatientMatcher() = default;
    // The lowest score the matcher reports.
    virtual void setPotentialMatchScore(qint16 score) = 0;
    virtual QString GetMatchingPatientIDs(db::Connection& main, const AbstractFields& abstract) = 0;
};

// The registry's own matcher, tuned by the rows of tblMatchingParameters:
// - fields are columns of PATIENTS or of its second table PATIENTS_2;
// - candidates are the patients sharing the exact value of a blocking field (a row with
//   ExactMatch 1; SOUNDEX is the Soundex code of the abstract's last name), also through the
//   row's alias field; one indexed query per blocking field, never a scan of all patients;
// - each row's field is compared with the patient's column (StringComparatorParam is the
//   string comparator type, 0 exact); with an alias the best of the pairings counts;
// - a value that is empty or listed in MissingValues (comma-separated) is missing and its row
//   left out; the score is 100 x the weighted agreement over the rows both sides hold,
//   with at least half of all weight in the denominator, so that thin records score low.
class LocalMatcher : public PatientMatcher {
public:
    explicit LocalMatcher(std::vector<MatchingParameter> parameters);
    ~LocalMatcher() override;

    void setPotentialMatchScore(qint16 score) override { m_potential = score; }
    QString GetMatchingPatientIDs(db::Connection& main, const AbstractFields& abstract) override;

    // The candidates at or above the potential score, best first (ties by PatientID).
    std::vector<MatchResult> match(db::Connection& main, const AbstractFields& abstract);

private:
    struct Prepared;
    void prepare(db::Connection& main);

    std::vector<MatchingParameter> m_parameters;
    qint16 m_potential = 0;
    std::unique_ptr<Prepared> m_prepared;
};

// The answer text of a candidate list.
QString formatMatchAnswer(const std::vector<MatchResult>& results);

// Turns a matcher's answer into gMatchResults: the text before the first "," is not read,
// every later piece is "id:score". Returns the candidate count; an empty answer returns 0
// and leaves gMatchResults as it was. An unreadable piece raises AppError.
int parseMatchAnswer(const QString& answer, std::vector<MatchResult>& gMatchResults);

// Makes the matcher for a call; tests replace it. The default makes a LocalMatcher over
// the parameters given.
using MatcherFactory = std::function<std::unique_ptr<PatientMatcher>(const std::vector<MatchingParameter>&)>;
void setMatcherFactory(MatcherFactory factory); // empty restores the default

// Asks the matcher for the candidates of the abstract and puts them into gMatchResults.
// There is no remote matcher: a remote host, allowed or not, falls back to the local one.
// Failures are raised again with ", Get_Match_Results" after their source.
int Get_Match_Results(db::Connection& main, const AbstractFields& abstract, bool allowRemote,
                      const std::vector<MatchingParameter>& parameters, const LinkageSettings& settings,
                      std::vector<MatchResult>& gMatchResults);

} // namespace quendle::linkage
