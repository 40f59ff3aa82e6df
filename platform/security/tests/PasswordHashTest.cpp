#include "platform/security/PasswordHash.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sodium.h>

using namespace quendle::security;

namespace {

// The cost a hash carries in its encoding ($argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$...).
struct EncodedCost {
    unsigned long long memoryKiB = 0;
    unsigned long long passes = 0;
    bool operator==(const EncodedCost&) const = default;
};

void PrintTo(const EncodedCost& c, std::ostream* os)
{
    *os << "m=" << c.memoryKiB << ",t=" << c.passes;
}

std::optional<EncodedCost> encodedCost(const QString& hash)
{
    static const QRegularExpression form(QStringLiteral(R"(^\$argon2id\$v=19\$m=(\d+),t=(\d+),p=1\$)"));
    const QRegularExpressionMatch m = form.match(hash);
    if (!m.hasMatch())
        return std::nullopt;
    return EncodedCost{m.captured(1).toULongLong(), m.captured(2).toULongLong()};
}

constexpr EncodedCost kInteractiveCost{crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024, crypto_pwhash_OPSLIMIT_INTERACTIVE};
constexpr EncodedCost kLeastCost{crypto_pwhash_MEMLIMIT_MIN / 1024, crypto_pwhash_OPSLIMIT_MIN};

} // namespace

// The program never sets a cost: its hashes must cost the library's interactive limits. First in
// this file, and no test here leaves another cost set, so that a run of the whole program in one
// process sees the default too.
TEST(PasswordHashCost, ProgramDefaultIsTheInteractiveCost)
{
    const QString h = hashPassword("secret");
    ASSERT_EQ(encodedCost(h), kInteractiveCost) << h.toStdString();
}

TEST(PasswordHashCost, LeastCostsLessAndInteractiveSetBackCostsInteractive)
{
    // Interactive again at the end, whatever fails.
    struct RestoreInteractive {
        ~RestoreInteractive() { setHashCost(HashCost::Interactive); }
    } restore;
    static_assert(kLeastCost.memoryKiB < kInteractiveCost.memoryKiB && kLeastCost.passes < kInteractiveCost.passes);

    setHashCost(HashCost::Least);
    const QString least = hashPassword("secret");
    EXPECT_EQ(encodedCost(least), kLeastCost) << least.toStdString();

    setHashCost(HashCost::Interactive);
    const QString interactive = hashPassword("secret");
    EXPECT_EQ(encodedCost(interactive), kInteractiveCost) << interactive.toStdString();
}

TEST(PasswordHash, HashMatchesTheTrimmedUpperCasedText)
{
    const QString h = hashPassword("  secret ");
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_TRUE(h.startsWith("$argon2id$"));
    EXPECT_FALSE(h.contains("SECRET"));
    EXPECT_EQ(verifyPassword("SECRET", h), PasswordCheck::Match);
    EXPECT_EQ(verifyPassword("secret", h), PasswordCheck::Match);
    EXPECT_EQ(verifyPassword("secreT  ", h), PasswordCheck::Match);
    EXPECT_EQ(verifyPassword("secrets", h), PasswordCheck::Mismatch);
    EXPECT_EQ(verifyPassword("", h), PasswordCheck::Mismatch);
}

TEST(PasswordHash, HashesAreSalted)
{
    EXPECT_NE(hashPassword("abc"), hashPassword("abc"));
}

TEST(PasswordHash, LegacyClearValueMatchesOnceForRehash)
{
    struct Case { QString typed; QString stored; PasswordCheck result; };
    const Case cases[] = {
        {"abc", "ABC", PasswordCheck::MatchNeedsRehash},
        {" abc ", "abc", PasswordCheck::MatchNeedsRehash},
        {"abc", " ABC", PasswordCheck::Mismatch}, // the stored text is not trimmed
        {"abd", "ABC", PasswordCheck::Mismatch},
        {"abc", QString(), PasswordCheck::Mismatch}, // Null never matches
        {"", QString(), PasswordCheck::Mismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verifyPassword(c.typed, c.stored), c.result) << c.typed.toStdString() << "/" << c.stored.toStdString();
}

TEST(PasswordHash, DamagedHashIsAMismatch)
{
    QString h = hashPassword("abc");
    h.chop(4);
    EXPECT_EQ(verifyPassword("abc", h), PasswordCheck::Mismatch);
}
