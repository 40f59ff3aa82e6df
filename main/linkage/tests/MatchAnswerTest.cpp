/*
 * Tests parseMatchAnswer, which reads a matcher's comma-separated "id:score" answer into a list of
 * MatchResult, and Get_Match_Results, which builds a matcher through the installable factory,
 * hands it the potential-match score and parses its answer. Errors from either step come out with
 * ", Get_Match_Results" added to their source. The fixture installs ScriptedMatcher as the
 * factory's product, and its TearDown clears the factory so later tests get the default one.
 */
#include "main/linkage/PatientMatcher.h"
#include "main/linkage/tests/LinkageFixture.h"
#include "testsupport/ExpectAppError.h"

#include "platform/db/Connection.h"

namespace quendle::linkage {
namespace {

using testsupport::caughtAppError;

TEST(MatchAnswer, ReadsTheCandidatesAfterTheFirstComma)
{
    struct Case {
        const char* answer;
        int count;
        std::vector<std::pair<qint32, qint16>> results;
    };
    const Case cases[] = {
        {",512:97", 1, {{512, 97}}},
        {",512:97,813:84", 2, {{512, 97}, {813, 84}}},
        {"512:97,813:84", 1, {{813, 84}}}, // the text before the first comma is not read
        {"512:97", 0, {}},
        {",7: 5", 1, {{7, 5}}},
        {",2147483647:-32768", 1, {{2147483647, -32768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The list starts with three entries, so each case shows the parse replaces them:
        // ",512:97" leaves exactly one entry, not four.
        std::vector<MatchResult> results{{1, 1}, {2, 2}, {3, 3}};
        EXPECT_EQ(parseMatchAnswer(QString::fromLatin1(c.answer), results), c.count);
        ASSERT_EQ(results.size(), c.results.size());
        for (std::size_t k = 0; k < results.size(); ++k) {
            EXPECT_EQ(results[k].PatientID, c.results[k].first);
            EXPECT_EQ(results[k].Score, c.results[k].second);
        }
    }
}

TEST(MatchAnswer, AnEmptyAnswerLeavesTheLastCandidates)
{
    std::vector<MatchResult> results{{512, 97}};
    // An empty answer returns 0 and leaves the previous list untouched, unlike "512:97", which
    // empties it.
    EXPECT_EQ(parseMatchAnswer(QString(), results), 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].PatientID, 512);
}

TEST(MatchAnswer, AnUnreadableAnswerIsAnError)
{
    struct Case {
        const char* answer;
        int number;
    };
    // Each case expects a specific error number with source "Quendle".
    const Case cases[] = {
        {",512:97,", 5},        // the last piece holds no colon
        {",512", 5},
        {",512:40000", 6},      // scores are 16-bit
        {",2147483648:1", 6},   // case numbers 32-bit
        {",abc:97", 13},
        {",512:9x", 13},
        {",:97", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // One prefilled entry shows that a failed parse keeps the old list.
        std::vector<MatchResult> results{{9, 9}};
        const AppError e = caughtAppError([&] { parseMatchAnswer(QString::fromLatin1(c.answer), results); });
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.source(), "Quendle");
        ASSERT_EQ(results.size(), 1u); // never a silent empty list
    }
}

// A matcher that answers a fixed text and records the score it was given.
class ScriptedMatcher : public PatientMatcher {
public:
    ScriptedMatcher(QString answer, qint16* potential) : m_answer(std::move(answer)), m_potential(potential) {}
    // Writes through the fixture's pointer so the test can see which score Get_Match_Results
    // passed on.
    void setPotentialMatchScore(qint16 score) override { *m_potential = score; }
    QString GetMatchingPatientIDs(db::Connection&, const AbstractFields&) override
    {
        // The text "fail" makes the matcher throw, standing for a matcher that cannot start.
        if (m_answer == "fail")
            throw AppError(429, "LocalMatcher", "The matcher could not start.");
        return m_answer;
    }

private:
    QString m_answer;
    qint16* m_potential;
};

class GetMatchResultsTest : public ::testing::Test {
protected:
    void TearDown() override { setMatcherFactory({}); }
    int run(const QString& answer, bool allowRemote, std::vector<MatchResult>& results)
    {
        // The factory lambda captures the answer by reference, which holds only because
        // Get_Match_Results calls it within run.
        setMatcherFactory([&](const std::vector<MatchingParameter>&) {
            return std::make_unique<ScriptedMatcher>(answer, &potential);
        });
        LinkageSettings settings;
        settings.giPotentialPatientMatch = 61;
        db::Connection unopened; // the scripted matcher reads no database
        // The field lookup answers nothing for every name.
        return Get_Match_Results(unopened, [](const QString&) { return std::nullopt; }, allowRemote, {}, settings, results);
    }
    qint16 potential = 0;
};

TEST_F(GetMatchResultsTest, HandsThePotentialScoreAndParsesTheAnswer)
{
    for (bool remote : {false, true}) { // there is no remote matcher: the local one answers
        std::vector<MatchResult> results;
        EXPECT_EQ(run(",512:97,813:84", remote, results), 2);
        EXPECT_EQ(potential, 61);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[1].PatientID, 813);
    }
}

TEST_F(GetMatchResultsTest, FailuresNameGetMatchResultsAfterTheirSource)
{
    std::vector<MatchResult> results;
    // A trailing piece without a colon fails in the parse: number 5, with ", Get_Match_Results"
    // added to the source.
    AppError e = caughtAppError([&] { run(",512:97,", false, results); });
    EXPECT_EQ(e.number(), 5);
    EXPECT_EQ(e.source(), "Quendle, Get_Match_Results");
    // A matcher's own error keeps its number and description; only its source gains the suffix.
    e = caughtAppError([&] { run("fail", false, results); });
    EXPECT_EQ(e.number(), 429);
    EXPECT_EQ(e.source(), "LocalMatcher, Get_Match_Results");
    EXPECT_EQ(e.description(), "The matcher could not start.");
}

} // namespace
} // namespace quendle::linkage
