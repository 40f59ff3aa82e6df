#include "logic_engine/interface/MasterTables.h"
#include "platform/error/AppError.h"

#include <gtest/gtest.h>

#include <random>

using namespace quendle;
using namespace quendle::fennick;

namespace {

MasterRow row(std::int64_t id, const QString& code, std::int64_t group = 0)
{
    MasterRow r;
    r.id = id;
    r.code = code;
    r.groupId = group;
    return r;
}

int scanForId(const MasterTable& t, std::int32_t id)
{
    for (int i = 0; i < t.size(); ++i)
        if (t.at(i).id == id)
            return i;
    return -1;
}

} // namespace

TEST(MasterTable, CodeSearchAnswersTheFirstOfEqualCodes)
{
    MasterTable t("Sites");
    t.load({row(1, "C50"), row(2, "C504", 1), row(3, "C504", 1), row(4, "c504")});
    EXPECT_EQ(t.size(), 5); // four rows and the empty trailing entry
    EXPECT_EQ(FindMasterIndex("C504", 0, t), 1);
    EXPECT_EQ(FindMasterIndex("c504", 0, t), 3);
    EXPECT_EQ(FindMasterIndex("C999", 0, t), -1);
    EXPECT_EQ(t.at(4).code, "");
}

TEST(MasterTable, IdSearchFindsEveryIdAndNoOtherAsAScanWould)
{
    std::mt19937 random(7);
    for (int n : {1, 2, 3, 4, 5, 8, 13, 100, 1000}) {
        std::vector<MasterRow> rows;
        std::int32_t id = 0;
        for (int i = 0; i < n; ++i) {
            id += 1 + int(random() % 5);
            rows.push_back(row(id, QString::number(id)));
        }
        MasterTable t;
        t.load(rows);
        for (const MasterRow& r : rows)
            EXPECT_EQ(FindMasterIndex({}, std::int32_t(*r.id), t), scanForId(t, std::int32_t(*r.id))) << n << " " << *r.id;
        EXPECT_EQ(FindMasterIndex({}, id + 1, t), -1);
        EXPECT_EQ(FindMasterIndex({}, -5, t), -1);
        // ID 0 never matches a real entry; at most the trailing empty one.
        const int zero = FindMasterIndex({}, 0, t);
        EXPECT_TRUE(zero == -1 || zero == n) << n;
    }
}

TEST(MasterTable, LoadRefusesNullsAndKeepsGroupCodes)
{
    MasterTable t;
    MasterRow missingGroup = row(5, "C187", 99);
    t.load({missingGroup});
    EXPECT_EQ(t.at(0).groupCode, "");
    EXPECT_EQ(t.at(0).groupId, 99);

    MasterRow nullGroup = row(6, "C18");
    nullGroup.groupId.reset();
    EXPECT_THROW(t.load({nullGroup}), AppError);
    EXPECT_FALSE(t.hasEntries());
    MasterRow tooLarge = row(std::int64_t(1) << 40, "X");
    EXPECT_THROW(t.load({tooLarge}), AppError);
    // IDs beyond 16 bits are ordinary keys.
    t.load({row(70000, "Y")});
    EXPECT_EQ(FindMasterIndex({}, 70000, t), 0);
}

TEST(MasterTable, AnEmptyTableFailsEverySearch)
{
    MasterTable t;
    EXPECT_THROW(FindMasterIndex("C50", 0, t), AppError);
    EXPECT_THROW(FindMasterIndex({}, 1, t), AppError);
}
