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
