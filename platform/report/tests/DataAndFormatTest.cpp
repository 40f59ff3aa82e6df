#include "platform/error/AppError.h"
#include "platform/report/DataTable.h"
#include "platform/report/ValueFormat.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::report;

TEST(DataTable, FindsColumnsWithoutRegardToCaseAndKeepsNullApartFromEmpty)
{
    DataTable t({"HospCode", "Total"});
    t.addRow({"0001", 5});
    t.addRow({""});
    EXPECT_EQ(t.columnIndex("hospcode"), 0);
    EXPECT_EQ(t.columnIndex("TOTAL"), 1);
    EXPECT_EQ(t.columnIndex("Jan"), -1);
    EXPECT_EQ(t.value(0, "total").toInt(), 5);
    EXPECT_FALSE(t.value(1, "HospCode").isNull());
    EXPECT_TRUE(t.value(1, "Total").isNull()); // padded with Null

    t.setValue(1, "Total", 7);
    EXPECT_EQ(t.value(1, 1).toInt(), 7);
    const int jan = t.addColumn("Jan");
    EXPECT_TRUE(t.value(0, jan).isNull());
}

TEST(DataTable, RefusesWhatItCannotHold)
{
    DataTable t({"A"});
    EXPECT_THROW(t.addColumn("a"), AppError);
    EXPECT_THROW(t.addRow({1, 2}), AppError);
    t.addRow({1});
    EXPECT_THROW(t.value(0, "B"), AppError);
    EXPECT_THROW(t.value(1, 0), AppError);
    EXPECT_THROW(t.setValue(0, 3, 1), AppError);
}

struct FormatCase {
    QVariant value;
    QString format;
    QString expected;
};

TEST(FormatValue, GivesTheTextsOfTheFormats)
{
    const QLocale c = QLocale::c();
    const FormatCase cases[] = {
        {QVariant(), "", ""},
        {QVariant(), "0.00", ""},
        {QString(""), "", ""},
        {42, "", "42"},
        {qint64(3000000000), "", "3000000000"},
        {2.5, "", "2.5"},
        {4.0, "", "4"},
        {4.0 / 3.0, "", "1.33333333333333"},
        {QString("as stored  "), "", "as stored  "},
        {4.0 / 3.0, "0.00", "1.33"},
        {2.5, "0.00", "2.50"},
        {0.0, "0.00", "0.00"},
        {0.5, "##.00", ".50"},
        {12.345, "##.00", "12.35"},
        {-1.5, "0.0", "-1.5"},
        {1234567, "#,##0", "1,234,567"},
        {0.12345, "(0.00%)", "(12.35%)"},
        {QString("7"), "0.00", "7.00"},          // a number held as text
        {QString("n/a"), "0.00", "n/a"},         // not a number: general form
        {3.14159, "Fixed", "3.14"},
        {1234.5, "Standard", "1,234.50"},
        {QDate(2003, 1, 5), "mm/dd/yyyy", "01/05/2003"},
        {QDateTime(QDate(2003, 1, 5), QTime(14, 7, 9)), "yyyy/mm/dd hh:nn:ss", "2003/01/05 14:07:09"},
        {QString("2003-01-05"), "mm/dd/yyyy", "01/05/2003"},
        {QDate(2003, 1, 5), "Short Date", c.toString(QDate(2003, 1, 5), QLocale::ShortFormat)},
        {QDate(2003, 1, 5), "", c.toString(QDate(2003, 1, 5), QLocale::ShortFormat)},
        {QDate(2003, 1, 5), "Long Date", c.toString(QDate(2003, 1, 5), QLocale::LongFormat)},
        {QDateTime(QDate(2003, 1, 5), QTime(0, 0)), "", c.toString(QDate(2003, 1, 5), QLocale::ShortFormat)},
        {QDateTime(QDate(2003, 1, 5), QTime(14, 7, 9)), "",
         c.toString(QDate(2003, 1, 5), QLocale::ShortFormat) + " 14:07:09"}, // no time zone
        {QTime(9, 5, 0), "Long Time", "09:05:00"},
    };
    for (const FormatCase& fc : cases)
        EXPECT_EQ(formatValue(fc.value, fc.format, c), fc.expected)
            << fc.value.toString().toStdString() << " with '" << fc.format.toStdString() << "'";
}

TEST(ExpandCaption, ExpandsTheCodesAndNothingElse)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0));
    const QLocale c = QLocale::c();
    EXPECT_EQ(expandCaption("Page %p of %P", 2, 9, now, c), "Page 2 of 9");
    EXPECT_EQ(expandCaption("%d", 1, 1, now, c), c.toString(now.date(), QLocale::ShortFormat));
    EXPECT_EQ(expandCaption("%D", 1, 1, now, c), c.toString(now.date(), QLocale::LongFormat));
    EXPECT_EQ(expandCaption("100%% of %x and %", 1, 1, now, c), "100% of %x and %");
    EXPECT_EQ(expandCaption("TOTAL", 1, 1, now, c), "TOTAL");
}
