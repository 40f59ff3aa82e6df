/*
 * Tests LocalMatcher against a patient registry written into the test database: finding candidates
 * by surname soundex, birth date and SSN, scoring them with the matching parameters read from that
 * database, ordering them best first, and cutting them at the potential-match score. The fixture
 * reads the matching parameters and the consolidation settings in SetUp, and match builds a fresh
 * matcher from them on every call. The index test checks the blocking queries on SQLite. The
 * accuracy test matches a generated registry with known truth, prints precision and recall across
 * a grid of settings, and asserts only the delivered settings.
 */
#include "main/linkage/PatientMatcher.h"
#include "main/strings/SorvaldLibrary.h"
#include "main/linkage/tests/LinkageFixture.h"
#include "testsupport/ExpectAppError.h"

#include "platform/dataobjects/testkit/MatchingPopulation.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <cstdio>
#include <map>

namespace quendle::linkage {
namespace {

using dataobjects::testkit::IncomingAbstract;
using dataobjects::testkit::IncomingKind;
using dataobjects::testkit::PopulationPatient;
using testsupport::caughtAppError;

// Returns a lookup that compares field names case-insensitively and reports an empty value as
// missing, so {"SOCSEC", ""} gives nullopt for "socsec".
AbstractFields fieldsFrom(const QHash<QString, QString>& values)
{
    // The hash is captured by value, so the lookup stays valid after the caller's hash is gone.
    return [values](const QString& name) -> std::optional<QString> {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0 && !it.value().isEmpty())
                return it.value();
        return std::nullopt;
    };
}

class PatientMatcherTest : public testing::LinkageDbTest {
protected:
    void SetUp() override
    {
        LinkageDbTest::SetUp();
        readMatchingParameters(conn(), parameters);
        LoadConsolidationParameters(conn(), settings);
    }
    void write(const std::vector<PopulationPatient>& patients)
    {
        // The registry's soundex values are computed by strings::GetSoundex.
        dataobjects::testkit::writePopulation(conn(), patients, [](const QString& n) { return strings::GetSoundex(n); });
    }
    // Every person gets middle name "Q"; sex defaults to "1".
    static PopulationPatient person(std::int64_t id, const char* last, const char* first, const char* birth,
                                    const char* ssn, const char* sex = "1")
    {
        PopulationPatient p;
        p.id = id;
        p.last = QString::fromLatin1(last);
        p.first = QString::fromLatin1(first);
        p.middle = QStringLiteral("Q");
        p.birth = QString::fromLatin1(birth);
        p.ssn = QString::fromLatin1(ssn);
        p.sex = QString::fromLatin1(sex);
        return p;
    }
    std::vector<MatchResult> match(const QHash<QString, QString>& fields, qint16 potential = 0)
    {
        LocalMatcher matcher(parameters);
        // The potential score defaults to 0 here; with 0, ThePotentialScoreCutsTheAnswer gets both
        // patients back.
        matcher.setPotentialMatchScore(potential);
        return matcher.match(conn(), fieldsFrom(fields));
    }
    std::vector<MatchingParameter> parameters;
    LinkageSettings settings;
};

// Maps a registry person to abstract field names; the maiden name and suffix stay empty unless
// set, and fieldsFrom then reports them as missing.
QHash<QString, QString> abstractOf(const PopulationPatient& p)
{
    return {{"LastName", p.last}, {"FirstName", p.first}, {"MiddleName", p.middle}, {"SEX", p.sex},
            {"BIRTHDATE", p.birth}, {"SOCSEC", p.ssn}, {"NameMaiden", p.maiden}, {"NameSuffix", p.suffix}};
}

TEST_P(PatientMatcherTest, FindsThePatientThroughEachBlockingKeyAndAnswersBestFirst)
{
    write({person(1, "KOWALSKI", "ANNA", "19600312", "123456789", "2"),
           person(2, "KOWALSKY", "ANNE", "19600312", "987654321", "2"),
           person(3, "NORTHWOOD", "PETER", "19500101", "555443333")});
    // Same patient, typo in the surname: found by birth date and SSN, best first.
    auto r = match({{"LastName", "KOWALSKU"}, {"FirstName", "ANNA"}, {"MiddleName", "Q"}, {"SEX", "2"},
                    {"BIRTHDATE", "19600312"}, {"SOCSEC", "123456789"}});
    // The two women share a birth date, so the near-namesake also comes back, ranked below the
    // true patient.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].PatientID, 1);
    EXPECT_EQ(r[1].PatientID, 2);
    EXPECT_GT(r[0].Score, r[1].Score);
    // Nothing in common with anyone: no candidate, and patient 3 never read.
    EXPECT_TRUE(match({{"LastName", "ZYX"}, {"BIRTHDATE", "20010101"}, {"SOCSEC", "111111111"}}).empty());
    // An SSN alone finds the patient whose name and birth date changed.
    r = match({{"LastName", "SMITH"}, {"BIRTHDATE", "19991231"}, {"SOCSEC", "555443333"}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].PatientID, 3);
}

TEST_P(PatientMatcherTest, MissingValuesLeaveTheirRowOut)
{
    write({person(1, "KOWALSKI", "ANNA", "19600312", "123456789", "2")});
    PopulationPatient p = person(1, "KOWALSKI", "ANNA", "19600312", "123456789", "2");
    const auto full = match(abstractOf(p));
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].Score, 100);
    // Both an empty SSN and "999999999" are expected to score 100, the same as the full match.
    for (const char* ssn : {"", "999999999"}) {
        p.ssn = QString::fromLatin1(ssn);
        const auto r = match(abstractOf(p));
        ASSERT_EQ(r.size(), 1u) << ssn;
        EXPECT_EQ(r[0].Score, 100) << ssn; // a missing SSN is not a disagreement
    }
}

TEST_P(PatientMatcherTest, AMaidenNameMatchesThroughTheAlias)
{
    write({person(1, "KOWALSKI", "ANNA", "19600312", "123456789", "2")});
    // The incoming abstract carries no SSN, and its surname differs from the registry's.
    PopulationPatient married = person(0, "BRANDT", "ANNA", "19600312", "", "2");
    const auto without = match(abstractOf(married));
    // Giving the registry surname as the maiden name lifts the score to 100.
    married.maiden = "KOWALSKI";
    const auto with = match(abstractOf(married));
    ASSERT_EQ(without.size(), 1u);
    ASSERT_EQ(with.size(), 1u);
    EXPECT_EQ(with[0].Score, 100);
    EXPECT_LT(without[0].Score, with[0].Score);
}

TEST_P(PatientMatcherTest, ThePotentialScoreCutsTheAnswer)
{
    write({person(1, "KOWALSKI", "ANNA", "19600312", "123456789", "2"),
           person(2, "KOWALSKI", "MARTA", "19710101", "987654321", "2")});
    const auto abstract = abstractOf(person(0, "KOWALSKI", "ANNA", "19600312", "123456789", "2"));
    // The two Kowalskis share a surname, so without a cut-off both come back.
    ASSERT_EQ(match(abstract).size(), 2u);
    const auto cut = match(abstract, 90);
    ASSERT_EQ(cut.size(), 1u);
    LocalMatcher matcher(parameters);
    matcher.setPotentialMatchScore(90);
    // The raw answer has a leading comma and "id:score" pairs, the form parseMatchAnswer reads.
    EXPECT_EQ(matcher.GetMatchingPatientIDs(conn(), fieldsFrom(abstract)), ",1:100");
}

TEST_P(PatientMatcherTest, ARowNamingNoPatientColumnIsAnError)
{
    // A parameter row naming a column that PATIENTS lacks fails the match with error 3265, and the
    // description names the column.
    parameters.push_back({"NoSuchColumn", 1, kNoMissingValues, 0, 0, {}});
    const AppError e = caughtAppError([&] { match({{"LastName", "X"}}); });
    EXPECT_EQ(e.number(), 3265);
    EXPECT_TRUE(e.description().contains("NoSuchColumn"));
}

TEST_P(PatientMatcherTest, BlockingQueriesUseAnIndex)
{
    // EXPLAIN QUERY PLAN is SQLite syntax.
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "the plan is read on SQLite";
    for (const char* column : {"SOUNDEX", "BIRTHDATE", "SOCSEC"}) {
        QSqlQuery q = conn().exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT P.PatientID, P.LastName, P.FirstName, "
                                                 "P.BIRTHDATE FROM PATIENTS P WHERE P.%1 = ?")
                                      .arg(QString::fromLatin1(column)),
                                  {QStringLiteral("x")});
        QString plan;
        while (q.next())
            plan += q.value(3).toString() + QLatin1Char('\n');
        // Each blocking column must be served by a covering index named PATIENTS_MATCH_... and
        // must never be read by a full scan of P.
        EXPECT_TRUE(plan.contains("USING COVERING INDEX PATIENTS_MATCH_")) << column << "\n" << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN P\n")) << column;
    }
}

// Precision of automatic links and recall of candidates at the delivered settings, over a
// generated registry with known truth.
TEST_P(PatientMatcherTest, AccuracyAtTheDeliveredSettings)
{
    dataobjects::testkit::PopulationOptions options;
    options.seed = 20;
    // Smaller populations on the other engines.
    options.patients = engine() == db::Engine::SQLite ? 20000 : 5000;
    options.incoming = engine() == db::Engine::SQLite ? 4000 : 1500;
    const auto population = dataobjects::testkit::generateMatchingPopulation(options);
    write(population.registry);

    // Matched once with a low cut-off; the figures of other settings come from the same answers.
    LocalMatcher matcher(parameters);
    // A single low cut-off of 40 lets measure refilter the same answers at any potential of 40 or
    // more without matching again; the grid's 50, 60 and 70 all qualify.
    matcher.setPotentialMatchScore(40);
    std::vector<std::vector<MatchResult>> answers;
    for (const IncomingAbstract& a : population.incoming)
        answers.push_back(matcher.match(conn(), fieldsFrom(a.fields)));

    struct Figures {
        int autoLinks = 0, falseLinks = 0, trueMatches = 0, recalled = 0, review = 0;
        // For example, 200 automatic links with 1 false gives 0.995. With no automatic links,
        // precision counts as 1.0.
        double precision() const { return autoLinks ? 1.0 - double(falseLinks) / autoLinks : 1.0; }
        double recall() const { return trueMatches ? double(recalled) / trueMatches : 1.0; }
    };
    std::map<QString, std::array<int, 4>> byKind; // count, automatic links, false links, not among candidates
    auto measure = [&](int sure, int potential, int lead, bool byKinds) {
        Figures f;
        for (std::size_t n = 0; n < answers.size(); ++n) {
            const IncomingAbstract& a = population.incoming[n];
            std::vector<MatchResult> r;
            for (const MatchResult& m : answers[n])
                if (m.Score >= potential)
                    r.push_back(m);
            // The link rule: the top score reaches sure and either stands alone or leads the
            // second by at least lead. With scores 92 and 85 and sure 90, a lead of 10 sends the
            // abstract to review, while a lead of 5 links it.
            const bool link = !r.empty() && r[0].Score >= sure && (r.size() == 1 || r[0].Score - r[1].Score >= lead);
            const bool wrong = link && r[0].PatientID != a.truePatient;
            const bool found = std::any_of(r.begin(), r.end(), [&](const MatchResult& m) {
                return m.PatientID == a.truePatient;
            });
            f.autoLinks += link;
            f.falseLinks += wrong;
            // A truePatient of 0 means the abstract has no patient in the registry, so it counts
            // toward neither recall nor review.
            if (a.truePatient != 0) {
                ++f.trueMatches;
                f.recalled += found;
                f.review += !link;
            }
            if (byKinds) {
                // Per-kind counts are kept only for the delivered settings, so the grid runs do
                // not add to the table.
                auto& k = byKind[dataobjects::testkit::incomingKindName(a.kind)];
                ++k[0];
                k[1] += link;
                k[2] += wrong;
                k[3] += a.truePatient != 0 && !found;
            }
        }
        return f;
    };
    const Figures delivered = measure(settings.giSurePatientMatch, settings.giPotentialPatientMatch,
                                      settings.giScoreDifferenceForPatientLink, true);
    std::printf("Matcher accuracy (%d patients, %zu incoming; sure %d, potential %d, lead %d)\n", options.patients,
                population.incoming.size(), settings.giSurePatientMatch, settings.giPotentialPatientMatch,
                settings.giScoreDifferenceForPatientLink);
    std::printf("  automatic links %d, false %d: precision %.4f\n", delivered.autoLinks, delivered.falseLinks,
                delivered.precision());
    std::printf("  true patients %d, among candidates %d: recall %.4f; true patients left for review %d\n",
                delivered.trueMatches, delivered.recalled, delivered.recall(), delivered.review);
    std::printf("  %-28s %6s %6s %6s %6s\n", "kind", "count", "auto", "false", "missed");
    for (const auto& [kind, k] : byKind)
        std::printf("  %-28s %6d %6d %6d %6d\n", qPrintable(kind), k[0], k[1], k[2], k[3]);
    std::printf("  other settings: sure/potential/lead -> precision, recall, left for review\n");
    // 4 × 3 × 3 = 36 settings are printed for comparison; none of them is asserted.
    for (int sure : {80, 85, 90, 95})
        for (int potential : {50, 60, 70})
            for (int lead : {0, 5, 10}) {
                const Figures f = measure(sure, potential, lead, false);
                std::printf("    %d/%d/%-2d -> %.4f %.4f %d\n", sure, potential, lead, f.precision(), f.recall(), f.review);
            }
    // Only the delivered settings must reach 0.995 precision and 0.99 recall.
    EXPECT_GE(delivered.precision(), 0.995);
    EXPECT_GE(delivered.recall(), 0.99);
}

QUENDLE_DB_TEST(PatientMatcherTest);

} // namespace
} // namespace quendle::linkage
