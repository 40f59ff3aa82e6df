/*
 * Tests Recordset against an items table rebuilt with three rows before each test, on every engine
 * the fixture is run for. The tests cover reading through a static cursor and a forward-only one,
 * telling NULL from an empty value, and finding fields by plain or table-qualified name. Through
 * openTable they also cover editing: adding a row and reading back its generated key, updating and
 * deleting by key, failing when another connection changed the row, and refusing edits on a
 * recordset opened from a plain SELECT.
 */
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;
using quendle::testsupport::expectAppError;

// Each test starts from the same table, so rows A, B and C are inserted in that order and the
// identity column gives them ItemID 1, 2 and 3.
class RecordsetDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The identity column's type comes from the dialect so the same CREATE TABLE runs on each
        // engine; AddNewGivesTheGeneratedKey relies on the next key after these three rows being
        // 4.
        conn().execute("CREATE TABLE items (ItemID " + conn().dialect().identityColumnType() +
                       ", Code VARCHAR(10), Label VARCHAR(40), Flag SMALLINT)");
        // Row A has a label and a nonzero flag, B an empty label and a zero flag, and C NULL in
        // both, which are the three cases NullIsDistinctFromEmpty walks through in Code order.
        conn().execute("INSERT INTO items (Code, Label, Flag) VALUES ('A', 'alpha', -1)");
        conn().execute("INSERT INTO items (Code, Label, Flag) VALUES ('B', '', 0)");
        conn().execute("INSERT INTO items (Code, Label, Flag) VALUES ('C', NULL, NULL)");
    }
};

TEST_P(RecordsetDb, StaticReadsScrollAndCount)
{
    Recordset rs = Recordset::open(conn(), "SELECT Code, Label FROM items ORDER BY Code");
    // The default cursor knows its size up front, so recordCount is 3 before any move.
    EXPECT_EQ(rs.recordCount(), 3);
    rs.moveLast();
    // Field names match without regard to case: "CODE" here and "code" below both find the Code
    // column.
    EXPECT_EQ(rs.text("CODE"), "C");
    rs.movePrevious();
    EXPECT_EQ(rs.text("code"), "B");
    rs.moveFirst();
    EXPECT_EQ(rs.value(0).toString(), "A");
    rs.moveNext();
    rs.moveNext();
    rs.moveNext();
    // Three moves from the first of three rows go past the last, so eof is set and a read there
    // throws instead of returning a value.
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.value("Code"), AppError);
}

TEST_P(RecordsetDb, ForwardReadsStreamWithoutCount)
{
    Recordset rs = Recordset::open(conn(), "SELECT Code FROM items ORDER BY Code", {}, CursorKind::ForwardOnly);
    // A forward-only cursor streams its rows, so it reports -1 rather than a count, and moving
    // backwards or to the end throws.
    EXPECT_EQ(rs.recordCount(), -1);
    QStringList codes;
    for (; !rs.eof(); rs.moveNext())
        codes << rs.text("Code");
    EXPECT_EQ(codes, QStringList({"A", "B", "C"}));
    EXPECT_THROW(rs.moveLast(), AppError);
}

TEST_P(RecordsetDb, NullIsDistinctFromEmpty)
{
    Recordset rs = Recordset::open(conn(), "SELECT Label, Flag FROM items ORDER BY Code");
    EXPECT_FALSE(rs.isNull("Label"));
    EXPECT_EQ(rs.integer("Flag"), -1);
    rs.moveNext();
    EXPECT_FALSE(rs.isNull("Label"));
    // An empty label gives an optional holding "", not nullopt, which only NULL gives.
    EXPECT_EQ(rs.optionalText("Label"), std::optional<QString>(""));
    rs.moveNext();
    EXPECT_TRUE(rs.isNull("Label"));
    EXPECT_EQ(rs.optionalText("Label"), std::nullopt);
    // For NULL, text falls back to "" and integer to the default it is given, here 99.
    EXPECT_EQ(rs.text("Label"), "");
    EXPECT_EQ(rs.integer("Flag", 99), 99);
}

TEST_P(RecordsetDb, FieldsByTableQualifiedNameAndUnknownName)
{
    conn().execute("CREATE TABLE other (Code VARCHAR(10), Extra VARCHAR(10))");
    conn().execute("INSERT INTO other VALUES ('A', 'x')");
    // Both tables have a Code column, so only the qualified names tell the two apart, and those
    // match without regard to case either.
    Recordset rs = Recordset::open(conn(), "SELECT items.Code, other.Code, other.Extra FROM items, other "
                                           "WHERE items.Code = other.Code");
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text("OTHER.EXTRA"), "x");
    EXPECT_EQ(rs.text("Items.Code"), "A");
    // An unknown name gives index -1 from fieldIndex, but value throws.
    EXPECT_EQ(rs.fieldIndex("nothing"), -1);
    EXPECT_THROW(rs.value("nothing"), AppError);
}

TEST_P(RecordsetDb, AddNewGivesTheGeneratedKey)
{
    // The filter "1 = 0" opens an editable recordset with no rows, which is used only to add one;
    // ItemID is named as its key.
    Recordset rs = Recordset::openTable(conn(), "items", {"ItemID"}, "1 = 0");
    rs.addNew();
    rs.setValue("Code", "D");
    rs.setValue("Label", QVariant());
    rs.update();
    const qint64 id = rs.generatedKey().toLongLong();
    // update loads the key the database gave into the current row, so both generatedKey and the
    // ItemID field show 4.
    EXPECT_EQ(id, 4);
    EXPECT_EQ(rs.integer("ItemID"), 4);
    EXPECT_EQ(conn().scalar("SELECT Code FROM items WHERE ItemID = ?", {id}).toString(), "D");
    EXPECT_TRUE(conn().scalar("SELECT Label FROM items WHERE ItemID = ?", {id}).isNull());
}

TEST_P(RecordsetDb, UpdateAndDeleteByKey)
{
    // The table and key names are matched without regard to case, and the filter's ? is bound to
    // "B".
    Recordset rs = Recordset::openTable(conn(), "ITEMS", {"itemid"}, "Code = ?", {"B"});
    ASSERT_EQ(rs.recordCount(), 1);
    rs.setValue("Label", "beta");
    rs.update();
    EXPECT_EQ(rs.text("Label"), "beta");
    EXPECT_EQ(conn().scalar("SELECT Label FROM items WHERE Code = 'B'").toString(), "beta");
    rs.deleteCurrent();
    // Deleting row B leaves A and C.
    EXPECT_EQ(conn().count("SELECT * FROM items"), 2);
}

TEST_P(RecordsetDb, OptimisticUpdateFailsWhenTheRowChangedUnderneath)
{
    // This reads row C while its Label is still NULL, before the other connection writes to it.
    Recordset mine = Recordset::openTable(conn(), "items", {"ItemID"}, "Code = 'C'");
    auto other = db().connect();
    other->execute("UPDATE items SET Label = 'theirs' WHERE Code = 'C'");
    mine.setValue("Label", "mine");
    // The update is checked against the values as they were read; Label changed from NULL to
    // 'theirs', so it fails with kRowChangedError and writes nothing.
    expectAppError(int(kRowChangedError), [&] { mine.update(); });
    // cancelUpdate drops the pending edit that failed.
    mine.cancelUpdate();
    EXPECT_EQ(conn().scalar("SELECT Label FROM items WHERE Code = 'C'").toString(), "theirs");
    // A column nobody else touched still updates.
    Recordset again = Recordset::openTable(conn(), "items", {"ItemID"}, "Code = 'C'");
    // A new recordset reads 'theirs', so the check against that value passes.
    again.setValue("Label", "mine");
    again.update();
    EXPECT_EQ(conn().scalar("SELECT Label FROM items WHERE Code = 'C'").toString(), "mine");
}

TEST_P(RecordsetDb, ReadOnlyRecordsetRefusesEditing)
{
    Recordset rs = Recordset::open(conn(), "SELECT * FROM items");
    // A recordset opened from a plain SELECT is read-only: setting a value and adding a row both
    // throw.
    EXPECT_THROW(rs.setValue("Code", "Z"), AppError);
    EXPECT_THROW(rs.addNew(), AppError);
}

// Registers the fixture's TEST_P cases so they run for each engine.
QUENDLE_DB_TEST(RecordsetDb);
