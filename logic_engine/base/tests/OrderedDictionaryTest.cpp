/*
 * Tests OrderedDictionary through its public calls. They cover insertion order with the first
 * spelling kept, item() adding missing keys, and how number, text, Null and Empty keys compare.
 * They also cover removal and re-adding at the end, the switch between scanned and indexed lookups
 * past eight keys and back, and case folding beyond ASCII.
 */
#include "logic_engine/base/OrderedDictionary.h"

#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;
using quendle::AppError;
using quendle::Variant;
using quendle::testsupport::expectAppError;

namespace {

QStringList keyTexts(const OrderedDictionary& d)
{
    // debugText shows text keys inside quotes, which the expected lists spell out.
    QStringList out;
    for (const Variant& k : d.keys())
        out << k.debugText();
    return out;
}

} // namespace

TEST(OrderedDictionary, KeepsInsertionOrderAndFirstSpelling)
{
    OrderedDictionary d;
    // Each letter is read and bumped by one: b/B counts 2, A/a/a counts 3, c/C counts 2, stored
    // under b, A and c, the spellings seen first.
    for (const char* v : {"b", "A", "c", "a", "B", "C", "a"})
        d.item(Variant(v)) = Variant(quendle::vb::clng(d.item(Variant(v))) + 1);
    EXPECT_EQ(keyTexts(d), QStringList({"\"b\"", "\"A\"", "\"c\""}));
    EXPECT_EQ(d.items(), std::vector<Variant>({2, 3, 2}));
    EXPECT_EQ(d.count(), 3);
}

TEST(OrderedDictionary, ReadingAMissingKeyAddsIt)
{
    OrderedDictionary d;
    EXPECT_EQ(d.find("x"), nullptr);
    EXPECT_FALSE(d.exists("x"));
    // Reading a missing key answers Empty and leaves the key behind, found afterwards as "X".
    EXPECT_EQ(d.item("x"), Variant());
    EXPECT_TRUE(d.exists("X"));
    EXPECT_EQ(d.count(), 1);
}

TEST(OrderedDictionary, KeyKinds)
{
    OrderedDictionary d;
    d.set(1, "one");
    d.set(Variant::integer(1), "still one");   // numbers by value
    d.set(1.0, "and again");
    d.set("1", "text one");                    // a text is another key
    d.set(Variant::null(), "null");
    d.set(Variant(), "empty");
    d.set("", "blank");
    // 1, integer 1 and 1.0 are one key holding the last value set; with "1", Null, Empty and ""
    // that makes five.
    EXPECT_EQ(d.count(), 5);
    EXPECT_EQ(*d.find(1), Variant("and again"));
    EXPECT_EQ(*d.find(Variant::null()), Variant("null"));
    EXPECT_EQ(*d.find(""), Variant("blank"));

    // Binary mode does not fold, so "a" and "A" are two keys.
    OrderedDictionary binary(quendle::vb::CompareMode::Binary);
    binary.set("a", 1);
    binary.set("A", 2);
    EXPECT_EQ(binary.count(), 2);
}

TEST(OrderedDictionary, RemoveKeepsOrderOfTheRest)
{
    OrderedDictionary d;
    for (const char* k : {"a", "b", "c", "d"})
        d.add(k, k);
    // "B" folds to find "b"; setting "b" again later places it at the end.
    d.remove("B");
    EXPECT_EQ(keyTexts(d), QStringList({"\"a\"", "\"c\"", "\"d\""}));
    EXPECT_EQ(*d.find("d"), Variant("d"));
    d.set("b", "again");
    EXPECT_EQ(keyTexts(d), QStringList({"\"a\"", "\"c\"", "\"d\"", "\"b\""}));

    // 457 comes from adding "A", which folds onto the existing "a"; 32811 from removing a key
    // never added.
    expectAppError(457, [&] { d.add("A", 1); });
    expectAppError(32811, [&] { d.remove("zz"); });
    d.removeAll();
    EXPECT_EQ(d.count(), 0);
    EXPECT_FALSE(d.exists("a"));
}

// Past a few entries the keys are also indexed: lookups, removals and additions agree with the
// order either way, whatever the letter case.
TEST(OrderedDictionary, ManyKeysKeepOrderAndCase)
{
    OrderedDictionary d;
    QStringList expected;
    // Thirty keys pass kScanned, so the index is built at the ninth key and extended for each one
    // after.
    for (int i = 0; i < 30; ++i) {
        const QString k = QStringLiteral("Key%1").arg(i);
        d.item(Variant(k)) = Variant(i);
        expected << Variant(k).debugText();
    }
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(*d.find(Variant(QStringLiteral("KEY%1").arg(i))), Variant(i)) << i;
    EXPECT_EQ(d.count(), 30);
    // Removing an early key shifts 26 positions; kEy29 below still finds 29 only through the
    // rebuilt index.
    d.remove(Variant(QStringLiteral("key3")));
    expected.removeAt(3);
    EXPECT_EQ(keyTexts(d), expected);
    EXPECT_EQ(*d.find(Variant(QStringLiteral("kEy29"))), Variant(29));
    // KEY3 was removed, so it comes back last, stored with this new spelling.
    d.item(Variant(QStringLiteral("KEY3"))) = Variant(-3);
    expected << Variant(QStringLiteral("KEY3")).debugText();
    EXPECT_EQ(keyTexts(d), expected);
    // Removing down to four entries leaves the index empty, so the lookups below scan again; 1.5
    // then joins as a number key.
    for (int i = 29; i >= 4; --i)
        d.remove(Variant(QStringLiteral("key%1").arg(i)));
    EXPECT_EQ(d.count(), 4); // Key0..Key2 and KEY3: scanned again
    EXPECT_EQ(*d.find(Variant(QStringLiteral("key3"))), Variant(-3));
    EXPECT_EQ(d.find(Variant(QStringLiteral("key4"))), nullptr);
    d.set(Variant(1.5), Variant(QStringLiteral("n")));
    EXPECT_EQ(*d.find(Variant(1.5)), Variant(QStringLiteral("n")));
}

// Letter case is folded alike for plain and other letters; other characters stay apart.
TEST(OrderedDictionary, FoldsLetterCaseBeyondAscii)
{
    OrderedDictionary d;
    d.set(Variant(QStringLiteral("Stra\u00dfe")), 1);
    d.set(Variant(QStringLiteral("STRA\u00dfE")), 2);
    d.set(Variant(QStringLiteral("\u00c9cole")), 3);
    d.set(Variant(QStringLiteral("\u00e9COLE")), 4);
    d.set(Variant(QStringLiteral("a_b[1]")), 5);
    d.set(Variant(QStringLiteral("A_B[1]")), 6);
    d.set(Variant(QStringLiteral("A_B{1}")), 7);
    EXPECT_EQ(d.count(), 4);
    EXPECT_EQ(d.items(), std::vector<Variant>({2, 4, 6, 7}));
    EXPECT_EQ(*d.find(Variant(QStringLiteral("\u00c9COLE"))), Variant(4));
}
