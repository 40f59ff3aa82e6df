#include "main/core/CoreState.h"
#include "main/core/FieldGrid.h"
#include "main/projects/NonAnalyticUpdate.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"

using namespace quendle;
using namespace quendle::projects;

namespace {
class AbstractRecord : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        layout = std::make_shared<dataobjects::NAACCRInfo>(dataobjects::testkit::smallLayout().build());
        dataobjects::createCaseTables(conn(), *layout);
        core::resetCoreState();
        core::coreState().gconMain = sharedConn();
        core::coreState().gobjLayout = layout;
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, Status1, DxDate, RepHosp, Project12) "
                       "VALUES (5, 98, '20100115', '0000000042', -1)");
    }
    void TearDown() override
    {
        core::resetCoreState();
        DbTest::TearDown();
    }
    int rowOf(const core::FieldGrid& g, const QString& name)
    {
        for (int r = 1; r < g.rows(); ++r)
            if (g.text(r, 0) == name)
                return r;
        return -1;
    }
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
};
QUENDLE_DB_TEST(AbstractRecord);
} // namespace

TEST_P(AbstractRecord, TheDefaultRecordAccessShowsAndSavesTheMarkedRows)
{
    core::FieldGrid grid("grdAbs", 1, 1, 0, 0);
    const auto flags = nonAnalyticServices().loadAbstract(grid, 5);
    EXPECT_EQ(flags[12], -1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(grid.text(0, 0), " [ Field Title ]");
    const int dx = rowOf(grid, "DxDate");
    ASSERT_GT(dx, 0);
    EXPECT_EQ(grid.text(dx, 1), "01/15/2010");
    EXPECT_EQ(grid.text(dx, 2), "390");
    EXPECT_EQ(rowOf(grid, "DatePtUpdated"), -1); // not an abstract field

    grid.setText(dx, 1, "02/16/2011");
    grid.setText(dx, 4, "1");
    const int rep = rowOf(grid, "RepHosp");
    grid.setText(rep, 1, "77"); // changed but not marked: not written
    nonAnalyticServices().saveAbstract(5, grid);
    EXPECT_EQ(conn().scalar("SELECT DxDate FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "20110216");
    EXPECT_EQ(conn().scalar("SELECT RepHosp FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "0000000042");
}
