#include "platform/security/PasswordHash.h"

#include <gtest/gtest.h>

using namespace quendle::security;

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
    EXPECT_EQ(verifyPassword("abc", "ABC"), PasswordCheck::MatchNeedsRehash);
    EXPECT_EQ(verifyPassword("abc ", " abc"), PasswordCheck::MatchNeedsRehash);
    EXPECT_EQ(verifyPassword("abd", "ABC"), PasswordCheck::Mismatch);
    // An empty stored value never lets anyone in.
    EXPECT_EQ(verifyPassword("", ""), PasswordCheck::Mismatch);
    EXPECT_EQ(verifyPassword("  ", ""), PasswordCheck::Mismatch);
}

TEST(PasswordHash, DamagedHashIsAMismatch)
{
    QString h = hashPassword("abc");
    h.chop(4);
    EXPECT_EQ(verifyPassword("abc", h), PasswordCheck::Mismatch);
}
