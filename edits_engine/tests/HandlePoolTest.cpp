#include <gtest/gtest.h>
#include <cstring>
#include <algorithm>

#include "edits_engine/storage/HandlePool.h"

using namespace trelka;

namespace {
struct PoolFixture : ::testing::Test {
    EngineErrorState errors;
    HandlePool pool{errors};
    void SetUp() override {
        errors.beginCall();
        ASSERT_EQ(pool.reallocMem(HandlePool::kTableNotCreated, 1, 16, false, 400), HandlePool::kTableHandle);
    }
};
}  // namespace

TEST_F(PoolFixture, HandlesFillTheTableThenItGrowsByTen) {
    EXPECT_EQ(pool.capacity(), 400);
    for (int32_t i = 1; i <= 399; ++i) ASSERT_EQ(pool.allocMem(1, 3, false, 8), i);
    EXPECT_EQ(pool.allocMem(1, 3, false, 8), 400);
    EXPECT_EQ(pool.capacity(), 410);
}

TEST_F(PoolFixture, BlocksAreZeroFilledAndKeepContentsWhenResized) {
    int32_t h = pool.allocMem(1, 3, false, 16);
    auto b = pool.bytes(h);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == 0; }));
    std::memcpy(b.data(), "abcdefghijklmnop", 16);
    EXPECT_EQ(pool.reallocMem(h, 1, 24, false, 4000), h);
    EXPECT_EQ(std::memcmp(pool.bytes(h).data(), "abcdefghijklmnop", 16), 0);
    EXPECT_EQ(pool.tagOf(h), 24);
}

TEST_F(PoolFixture, OtherKindsStayAboveTheLastKindOneBlock) {
    int32_t a = pool.allocMem(1, 1, false, 4);   // 1
    int32_t t = pool.allocMem(10, 28, false, 4); // 2
    int32_t b = pool.allocMem(1, 1, false, 4);   // 3 (lowest free)
    pool.intFree(a);
    int32_t u = pool.allocMem(10, 28, false, 4); // above handle 3, not in the freed 1
    EXPECT_EQ(t, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(u, 4);
    EXPECT_EQ(pool.allocMem(1, 1, false, 4), 1);
}

TEST_F(PoolFixture, FreePoolOfALevelReleasesThatLevelAndDeeperOnes) {
    int32_t k1 = pool.allocMem(1, 1, false, 4);
    int32_t early = pool.allocMem(10, 28, false, 4);  // below the next kind-1 block
    int32_t k1b = pool.allocMem(1, 1, false, 4);
    int32_t k5 = pool.allocMem(5, 46, false, 4);
    int32_t k10 = pool.allocMem(10, 28, false, 4);
    int32_t k12 = pool.allocMem(12, 29, false, 4);
    int32_t k100 = pool.allocMem(100, 9, false, 4);
    int32_t k200 = pool.allocMem(200, 9, false, 4);
    pool.freePool(10);
    EXPECT_TRUE(pool.valid(k1));
    EXPECT_TRUE(pool.valid(k1b));
    EXPECT_TRUE(pool.valid(k5));
    EXPECT_TRUE(pool.valid(early));  // allocated before a later kind-1 block was placed above it
    EXPECT_FALSE(pool.valid(k10));
    EXPECT_FALSE(pool.valid(k12));
    EXPECT_TRUE(pool.valid(k100));
    EXPECT_TRUE(pool.valid(k200));
    pool.freePool(100);
    EXPECT_FALSE(pool.valid(k100));
    EXPECT_FALSE(pool.valid(k200));
    pool.freePool(0);
    EXPECT_TRUE(pool.valid(k5));
    pool.freePool(1);
    EXPECT_FALSE(pool.valid(k1));
    EXPECT_FALSE(pool.valid(early));
    EXPECT_EQ(pool.highestInUse(), 1);
}

TEST_F(PoolFixture, HandleTypeAnswersZeroOutsideTwoToCapacity) {
    int32_t h1 = pool.allocMem(1, 15, false, 4);
    int32_t h2 = pool.allocMem(1, 10, false, 4);
    EXPECT_EQ(pool.handleType(h1), 0);
    EXPECT_EQ(pool.handleType(h2), 10);
    EXPECT_EQ(pool.handleType(0), 0);
    EXPECT_EQ(pool.handleType(pool.capacity()), 0);
    EXPECT_EQ(pool.handleType(HandlePool::kTableHandle), 0);
}

TEST_F(PoolFixture, AddressesResolveOnlyInsideLiveBlocks) {
    Address a = pool.allocLock(1, 3, 10);
    Address b = pool.allocLock(1, 3, 10);
    EXPECT_GE(a, 0x00100000u);
    EXPECT_NE(pool.resolve(a + 9, 1), nullptr);
    EXPECT_THROW(pool.resolve(a + 9, 2), HandlePool::InvalidAddress);
    EXPECT_THROW(pool.resolve(0, 1), HandlePool::InvalidAddress);
    EXPECT_THROW(pool.resolve(12, 1), HandlePool::InvalidAddress);
    EXPECT_EQ(pool.roomAt(a + 4), 6u);
    pool.free(a);
    EXPECT_THROW(pool.resolve(a, 1), HandlePool::InvalidAddress);
    EXPECT_NE(pool.resolve(b, 10), nullptr);
    // An unknown address is ignored by Free and allocates anew in ReAllocLock.
    int32_t before = pool.highestInUse();
    pool.free(0x7777);
    EXPECT_EQ(pool.highestInUse(), before);
    Address c = pool.reallocLock(0x7777, 1, 3, 5);
    EXPECT_NE(c, 0u);
    EXPECT_EQ(pool.bytes(pool.handleAt(c)).size(), 5u);
    int32_t fresh = pool.reallocMem(0, 1, 3, false, 2);
    EXPECT_TRUE(pool.valid(fresh));
}

TEST_F(PoolFixture, ExhaustionGivesTheMemoryCodes) {
    pool.setMaxCapacity(405);
    for (int i = 0; i < 399; ++i) pool.allocMem(1, 3, false, 1);
    EXPECT_EQ(pool.allocMem(1, 3, true, 1), 0);  // quiet: 0 instead of a failure
    EXPECT_THROW(pool.allocMem(1, 3, false, 1), EngineFailure);
    EXPECT_EQ(errors.lastError(), 3000);
    pool.intFree(5);
    errors.beginCall();
    pool.setMaxBlockSize(1000);
    EXPECT_THROW(pool.allocMem(1, 3, false, 5000), EngineFailure);
    EXPECT_EQ(errors.lastError(), 3001);
    EXPECT_FALSE(pool.valid(5));  // the entry stays free
    errors.beginCall();
    int32_t h = pool.allocMem(1, 3, false, 10);
    EXPECT_THROW(pool.reallocMem(h, 1, 3, false, 5000), EngineFailure);
    EXPECT_EQ(errors.lastError(), 3002);
    EXPECT_FALSE(pool.valid(h));
}

TEST_F(PoolFixture, WritesAndTextsStayInsideTheirBlock) {
    Address a = pool.allocLock(2, 28, 6);
    const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o', 0};
    pool.write(a, hello);
    auto text = pool.textAt(a, 80);
    EXPECT_EQ(std::string(text.begin(), text.end()), "hello");
    EXPECT_THROW(pool.write(a + 1, hello), HandlePool::InvalidAddress);
    pool.write(a, std::span<const uint8_t>(hello, 5));
    pool.bytes(pool.handleAt(a))[5] = 'x';  // no NUL: the text ends with the block
    text = pool.textAt(a, 80);
    EXPECT_EQ(text.size(), 6u);
    pool.freePool(2);
    EXPECT_TRUE(pool.textAt(a, 80).empty());
    // Freed ranges are reused, so long runs do not exhaust the 32-bit space.
    for (int i = 0; i < 70000; ++i) pool.free(pool.allocLock(2, 28, 1 << 16));
    EXPECT_NE(pool.allocLock(2, 28, 16), 0u);
}
