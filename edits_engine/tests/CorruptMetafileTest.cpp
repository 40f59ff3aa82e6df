// Truncated and corrupted metafiles, made from generated ones with a fixed seed: every export
// answers with a return code, never a crash (the sanitizer build checks the memory side).
#include <gtest/gtest.h>

#include <random>

#include "edits_engine/base/EngineErrors.h"
#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/tests/TestSupport.h"

namespace testkit = trelka::testkit;

namespace {

// Accepts 0, -1 and -2, and a positive code only if the engine's error table has it; anything
// below -2 fails. For example, -3 fails, and a positive code fails unless the table lists it.
bool isEngineCode(int32_t rc) { return rc >= -2 && (rc <= 0 || trelka::findEngineError(rc) != nullptr); }

#define EXPECT_CODE(call)                                  \
    do {                                                   \
        int32_t rc_ = (call);                              \
        EXPECT_TRUE(isEngineCode(rc_)) << #call << " " << rc_; \
    } while (0)

// What a host does with an open instance; every answer must be a code.
void hostSession(int32_t id) {
    // Both outputs start at 0, so if a failing call leaves them unwritten, the loops below run
    // zero times.
    int32_t count = 0, length = 0;
    char name[64];
    EXPECT_CODE(EEx_GetRecordLayoutCount(id, &count));
    // Names are numbered from 1, and the loop is capped at five. A corrupted count that is huge or
    // negative gives at most five calls, or none.
    for (int32_t i = 1; i <= std::min(count, 5); ++i) EXPECT_CODE(EEx_GetRecordLayoutName(id, i, name, &length));
    EXPECT_CODE(EEx_GetEditSetCount(id, &count));
    for (int32_t i = 1; i <= std::min(count, 5); ++i) EXPECT_CODE(EEx_GetEditSetName(id, i, name));
    // Both start at -1, so when an allocation fails, the later calls get a handle that was never
    // issued and must still answer with a code.
    int32_t main = -1, alt = -1;
    EXPECT_CODE(EEx_AllocRecord(id, 120, &main));
    EXPECT_CODE(EEx_AllocRecord(id, 20, &alt));
    EXPECT_CODE(EEx_SetRecord(id, main, ' '));
    EXPECT_CODE(EEx_InitRecordLayout(id, main, "MAIN"));
    EXPECT_CODE(EEx_InitAltRecordLayout(id, alt, "ALT"));
    EXPECT_CODE(EEx_GetRecordLayoutInit(id, "MAIN", &count));
    int32_t start, local, handle;
    char s[32], l[32], type[4], t[32];
    // The loop goes on only while the field walk returns 0, and at most 40 times, so a damaged
    // layout cannot hold the session forever.
    for (int i = 0; i < 40 && EEx_GetRecordLayoutField(id, &start, &local, s, l, type, t, &length, &handle) == 0; ++i) {
        EXPECT_CODE(EEx_UpdateField(id, handle, "20050102", ""));
        EXPECT_CODE(EEx_UpdateField(id, handle, "072805", "D7"));
        EXPECT_CODE(EEx_FieldName(id, handle, "T", name));
        EEx_LocalNumFromHnd(id, handle);  // answers the number itself
    }
    for (const char* field : {"SITE", "DATE5", "COUNT", "COMMENT", "ALTONLY"}) {
        int32_t h = EEx_FieldHandle(id, field, "S", nullptr);  // a handle, or -1
        EXPECT_GE(h, -1);
        if (h >= 0) EXPECT_CODE(EEx_UpdateField(id, h, "1", "D1"));
    }
    // The zero-filled buffer is 130 bytes, larger than the 120-byte record allocated above.
    std::string record(130, '\0');
    EXPECT_CODE(EEx_RetrieveRecord(id, main, record.data()));
    uint8_t widths[24];
    int32_t total = 0, entries = 0, written = 0;
    // The buffer holds 100 rows of up to 40 characters plus a terminator. Rows are fetched only
    // when total is between 1 and 40, which keeps a 100-row fetch inside it.
    std::string rows(100 * 40 + 1, '\0');
    EXPECT_CODE(EEx_InitChoices(id, "SITES.DBF.CODE", "C01", widths, &total, &entries));
    if (total > 0 && total <= 40) EXPECT_CODE(EEx_GetChoices(id, rows.data(), 1, 100, &written));
    EXPECT_CODE(EEx_FreeChoices(id));
    EXPECT_CODE(EEx_InitFieldChoices(id, 30, "", widths, &total, &entries));
    if (total > 0 && total <= 40) EXPECT_CODE(EEx_GetChoices(id, rows.data(), -1, 100, &written));
    EXPECT_CODE(EEx_FreeChoices(id));
    EXPECT_CODE(EEx_RecWritten(id, "MAIN", &count));
    EXPECT_CODE(EEx_FreeRecordLayout(id, "ALT"));
    EXPECT_CODE(EEx_FreeRecord(id, main));
}

// Variant 0 keeps the sample's options. Variant 1 lowers the keys per leaf and interior node, and
// variant 2 sets uneven container and memo block sizes. Each base file therefore has a different
// layout to damage.
testkit::Bytes baseImage(int variant) {
    auto b = testkit::sampleMetafile();
    if (variant == 1) {
        b.options().keysPerLeaf = 4;
        b.options().keysPerInterior = 3;
        b.options().leaf = {5, 24, 8, 8, true};
    }
    if (variant == 2) {
        b.options().container.blockSize = 33;
        b.options().memoBlockSize = 17;
    }
    return b.build();
}

}  // namespace

TEST(CorruptMetafiles, TruncatedFilesGiveOnlyEngineCodes) {
    // A fixed seed makes every cut position the same on each run.
    std::mt19937 rng(20261212);
    for (int variant = 0; variant < 3; ++variant) {
        testkit::Bytes base = baseImage(variant);
        for (int i = 0; i < 60; ++i) {
            // The first ten cuts fall at 0, 60, …, 540 bytes (i = 3 cuts at 180). The other fifty
            // fall at random offsets below the full size.
            size_t cut = i < 10 ? size_t(i) * 60 : size_t(rng() % base.size());
            testkit::Bytes image(base.begin(), base.begin() + std::ptrdiff_t(cut));
            std::string path = trelka::tests::writeTemp("cut.rmf", image);
            int32_t id = -1;
            int32_t rc = EEx_Init(&id, path.c_str(), nullptr, 0, nullptr);
            // ASSERT ends the test at the first answer that is not a code, and reports the cut
            // offset that caused it.
            ASSERT_TRUE(isEngineCode(rc)) << "cut at " << cut << ": " << rc;
            if (rc == 0) {
                hostSession(id);
                EXPECT_EQ(EEx_Exit(id), 0);
            } else {
                // A failed open must leave the id unset.
                EXPECT_EQ(id, -1);
            }
        }
    }
}

TEST(CorruptMetafiles, FlippedBytesGiveOnlyEngineCodes) {
    std::mt19937 rng(42);
    int opened = 0;
    for (int variant = 0; variant < 3; ++variant) {
        testkit::Bytes base = baseImage(variant);
        for (int i = 0; i < 150; ++i) {
            // Each try starts from a fresh copy, so damage never builds up from one try to the
            // next.
            testkit::Bytes image = base;
            // Each image gets 1 to 24 changes. Each change is one of four equally likely kinds: a
            // random byte, 0xFF, the digit '9', or a single flipped bit.
            int flips = 1 + int(rng() % 24);
            for (int f = 0; f < flips; ++f) {
                size_t at = rng() % image.size();
                switch (rng() % 4) {
                case 0: image[at] = uint8_t(rng()); break;
                case 1: image[at] = 0xFF; break;
                case 2: image[at] = '9'; break;
                default: image[at] ^= uint8_t(1u << (rng() % 8)); break;
                }
            }
            std::string path = trelka::tests::writeTemp("flip.rmf", image);
            int32_t id = -1;
            int32_t rc = EEx_Init(&id, path.c_str(), nullptr, 0, nullptr);
            ASSERT_TRUE(isEngineCode(rc)) << "variant " << variant << " try " << i << ": " << rc;
            if (rc == 0) {
                ++opened;
                hostSession(id);
                EXPECT_EQ(EEx_Exit(id), 0);
            }
        }
    }
    // Over 450 tries, more than 100 must open, so the session checks run on damaged files and not
    // only the open.
    EXPECT_GT(opened, 100);  // most flips leave the file openable, so the session runs
}
