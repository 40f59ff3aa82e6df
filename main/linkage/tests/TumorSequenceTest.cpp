/*
 * Checks ChooseTumorSequence against a table of cases. Each row gives an incoming tumour's
 * behaviour, site, diagnosis date and facility sequence number, plus the numbers already in use on
 * the case. describe() writes the decision as text so it can be compared with the row's expected
 * value. A second test expects application error 13 when the facility number is not a number.
 */
#include "main/linkage/TumorSequence.h"

#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

namespace quendle::linkage {
namespace {

struct Row {
    const char* what;
    // std::nullopt in any of these stands for a value not given at all, unlike an empty or blank
    // string.
    std::optional<QString> behavior, site, dxDate, hosp;
    QStringList inUse;
    QString expected; // the number, "pending", or "number from>to"
};

// A pending decision gives "pending". Otherwise it gives the number, followed by " from>to" only
// when renumberFrom is not empty. For example, number "02" with 00 renumbered to 01 gives "02
// 00>01".
QString describe(const SequenceDecision& d)
{
    if (d.kind == SequenceDecision::Kind::Pending)
        return "pending";
    return d.renumberFrom.isEmpty() ? d.number : d.number + " " + d.renumberFrom + ">" + d.renumberTo;
}

TEST(TumorSequence, TheRuleByCase)
{
    // Used in the rows that leave behaviour or facility number out.
    const std::optional<QString> none;
    // Rows that differ in one value show which value decides. Cervix in situ (C539, behaviour 2)
    // with 00 in use gets 98 when diagnosed on 19960101. Diagnosed on 19951231, it takes the
    // general "02 00>01".
    const Row rows[] = {
        {"no tumours, malignant, facility 00", "3", "C500", "20200101", "00", {}, "00"},
        {"no tumours, malignant, blank", "3", "C500", "20200101", "  ", {}, "00"},
        {"no tumours, malignant, facility 01", "3", "C500", "20200101", "01", {}, "pending"},
        {"no tumours, benign, facility 88", "0", "C700", "20200101", "88", {}, "60"},
        {"no tumours, benign, facility 61", "1", "C700", "20200101", "61", {}, "pending"},
        {"cervix in situ from 1996 gets 98 beside 00", "2", "C539", "19960101", "00", {"00"}, "98"},
        {"cervix in situ with 98 in use waits", "2", "C539", "19960101", "00", {"98"}, "pending"},
        {"cervix in situ of 1995 follows the general rule", "2", "C539", "19951231", "02", {"00"}, "02 00>01"},
        {"00 in use, facility 02", "3", "C500", "20200101", "02", {"00"}, "02 00>01"},
        {"00 in use, facility 03", "3", "C500", "20200101", "03", {"00"}, "pending"},
        {"99 in use, facility 99 with a blank", "3", "C500", "20200101", " 99", {"99"}, "02 99>01"},
        // Both 00 and 99 in use: only 00 is renumbered, so no two tumours end as 01.
        {"00 and 99 in use", "3", "C500", "20200101", "02", {"00", "99"}, "02 00>01"},
        {"01 and 02 in use, facility 03", "3", "C500", "20200101", "03", {"01", "02"}, "03"},
        {"01 and 02 in use, facility 04", "3", "C500", "20200101", "04", {"01", "02"}, "pending"},
        {"01 and 02 in use, facility 99", "3", "C500", "20200101", "99", {"01", "02"}, "03"},
        {"01 and 02 in use, blank", "3", "C500", "20200101", "", {"01", "02"}, "03"},
        {"61 and 98 in use, benign 62", "1", "C700", "20200101", "62", {"61", "98"}, "62"},
        {"61 and 98 in use, benign 63", "1", "C700", "20200101", "63", {"61", "98"}, "pending"},
        {"60 in use, benign 61", "0", "C700", "20200101", "61", {"60"}, "62 60>61"},
        {"60 and 88 in use, benign 88", "0", "C700", "20200101", "88", {"60", "88"}, "62 60>61"},
        {"88 in use, benign blank", "0", "C700", "20200101", "", {"88"}, "62 88>61"},
        {"60 in use, benign 59 has no number and waits", "0", "C700", "20200101", "59", {"60"}, "pending"},
        {"60 in use, benign 70", "0", "C700", "20200101", "70", {"60"}, "pending"},
        {"unknown behaviour", "9", "C500", "20200101", "00", {}, "pending"},
        {"no behaviour", none, "C500", "20200101", "00", {}, "pending"},
        {"no facility number", "3", "C500", "20200101", none, {"01"}, "pending"},
    };
    // The row's what is streamed into the failure message, so a failing case names itself.
    for (const Row& r : rows)
        EXPECT_EQ(describe(ChooseTumorSequence({r.behavior, r.site, r.dxDate, r.hosp}, r.inUse)), r.expected) << r.what;
}

TEST(TumorSequence, AFacilityNumberThatIsNoNumberFails)
{
    // "X1" cannot be read as a number, and the call is expected to raise error 13.
    testsupport::expectAppError(13, [] { ChooseTumorSequence({"3", "C500", "20200101", "X1"}, {"01"}); });
}

} // namespace
} // namespace quendle::linkage
