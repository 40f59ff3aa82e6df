#include "platform/text/Csv.h"
#include "testsupport/ExpectAppError.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendle;
using quendle::testsupport::expectAppError;

TEST(Csv, ReadsQuotesCommentsBlankLinesAndLineEnds)
{
    const text::CsvText csv = text::readCsv(
        "# comment, with comma\r\na,\"b, c\",\"say \"\"hi\"\"\"\r\n\nx,,\n\"two\nlines\",\"#1\"\nlast", "t.csv");
    EXPECT_EQ(csv.comments, QStringList{"comment, with comma"});
    ASSERT_EQ(csv.records.size(), 4u);
    EXPECT_EQ(csv.records[0].fields, (QStringList{"a", "b, c", "say \"hi\""}));
    EXPECT_EQ(csv.records[0].line, 2);
    EXPECT_EQ(csv.records[1].fields, (QStringList{"x", "", ""}));
    EXPECT_EQ(csv.records[1].line, 4);
    EXPECT_EQ(csv.records[2].fields, (QStringList{"two\nlines", "#1"}));
    EXPECT_EQ(csv.records[3].fields, QStringList{"last"});
    EXPECT_EQ(csv.records[3].line, 7);
}

TEST(Csv, RefusesAnOpenQuoteAndTextAfterAClosingQuoteWithTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a,b\n1,\"open\n2,x\n", "t.csv line 2: quoted field not closed"},
        {"a,b\n\n1,\"shut\"x\n", "t.csv line 3: text after a closing quote"},
        {"a\n\"", "t.csv line 2: quoted field not closed"},
    };
    for (const auto& c : cases) {
        const AppError e = expectAppError(5, [&] { text::readCsv(QString::fromUtf8(c.text), "t.csv"); });
        EXPECT_EQ(e.description(), QString::fromUtf8(c.message));
    }
}
