/*
 * Tests SearchDoctors on DOCTORQUERY: matching on a name fragment and an identifier, the rows it
 * shows, its status line and its 250-row cap. The helper inserts one doctor, with an optional
 * address name and first address line.
 */
#include "main/reference/DoctorSearch.h"
#include "main/reference/tests/ReferenceFixture.h"

using namespace quendle;
using namespace quendle::reference;

class DoctorSearchDb : public reference::testing::ReferenceDb {
protected:
    void doctor(const QString& id, const QVariant& last, const QVariant& first, const QVariant& addressName = {},
                const QVariant& address1 = {})
    {
        conn().execute("INSERT INTO DOCTORQUERY (DOCID, LASTNAME, FIRSTNAME, ADDRESSNAME, ADDRESS1) VALUES (?, ?, ?, ?, ?)",
                       {id, last, first, addressName, address1});
    }
};

TEST_P(DoctorSearchDb, ByNameIdOrBoth)
{
    doctor("1", "ANDERSON", "ANN", {}, "123456789012345678901234567890");
    doctor("2", "SANDERS", " ", "DR SANDERS CLINIC");
    doctor("3", "BROWN", QVariant(), "  BROWN GROUP ");
    doctor("4", "O_DELL", "OLI");
    const auto ids = [](const DoctorSearchResult& r) {
        QStringList out;
        for (const auto& row : r.rows)
            out << row[0];
        out.sort();
        return out;
    };
    // A name fragment matches anywhere in the last name regardless of case: "nder" finds ANDERSON
    // and SANDERS.
    EXPECT_EQ(ids(SearchDoctors(conn(), "nder", "")), QStringList({"1", "2"}));
    // Given both a name and an identifier, a doctor must match both; "02" matches no stored
    // identifier, so identifiers are not matched as fragments.
    EXPECT_EQ(ids(SearchDoctors(conn(), "NDER", "2")), QStringList({"2"}));
    EXPECT_EQ(ids(SearchDoctors(conn(), "", "02")), QStringList());
    EXPECT_EQ(SearchDoctors(conn(), "", "02").status, "No doctors found.");
    // A star as the name finds every doctor, even with an identifier that matches none.
    EXPECT_EQ(ids(SearchDoctors(conn(), "*", "99")).size(), 4);
    // A percent sign inside the name matches any run of letters: A%S finds ANDERSON and SANDERS.
    EXPECT_EQ(ids(SearchDoctors(conn(), "A%S", "")), QStringList({"1", "2"}));
    EXPECT_EQ(ids(SearchDoctors(conn(), "_", "")), QStringList({"4"})); // an underscore is a letter, not a wildcard
    EXPECT_EQ(ids(SearchDoctors(conn(), "x' OR '1'='1", "")), QStringList());
    const auto one = SearchDoctors(conn(), "", "1");
    EXPECT_EQ(one.status, "1 Doctor found.");
    // A row holds the identifier, "LAST, FIRST", an empty third column and the first address line
    // cut to 25 characters.
    EXPECT_EQ(one.rows[0], QStringList({"1", "ANDERSON, ANN", "", "1234567890123456789012345"}));
    EXPECT_EQ(SearchDoctors(conn(), "", "2").rows[0][1], "DR SANDERS CLINIC");
    // An address name, when present, is shown in place of the person's name, trimmed of blanks.
    EXPECT_EQ(SearchDoctors(conn(), "", "3").rows[0][1], "BROWN GROUP");
    EXPECT_EQ(SearchDoctors(conn(), "", "").status, "4 doctors found.");
}

TEST_P(DoctorSearchDb, AtMostTwoHundredFifty)
{
    for (int i = 0; i < 260; ++i)
        doctor(QString::number(i), "SMITH", "A");
    const auto r = SearchDoctors(conn(), "smith", "");
    EXPECT_EQ(r.rows.size(), 250u);
    // 260 matches are cut to 250 rows, and the status text says so.
    EXPECT_EQ(r.status, "Top 250 doctors found.");
}

QUENDLE_DB_TEST(DoctorSearchDb);
