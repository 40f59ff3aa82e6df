#include "platform/ui/HelpService.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace quendle::ui;

namespace {
// A window that refuses to close a given number of times.
class StubbornWindow : public QWidget {
public:
    explicit StubbornWindow(int refusals) : m_refusals(refusals) {}
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        if (m_refusals-- > 0)
            e->ignore();
        else
            e->accept();
    }

private:
    int m_refusals;
};
} // namespace

TEST(WindowRegistry, FindsLoadedWindowsByNameInAnyCase)
{
    WindowRegistry reg;
    QWidget main;
    auto zur = std::make_unique<QWidget>();
    reg.add(&main, "frmQuendle");
    reg.add(zur.get(), "frmZUR", {"frmICU"});
    EXPECT_TRUE(reg.IsFormLoaded("FRMQUENDLE"));
    EXPECT_TRUE(reg.IsFormLoaded("frmicu"));
    EXPECT_TRUE(reg.IsFormLoaded("FrmZur"));
    EXPECT_FALSE(reg.IsFormLoaded("frmPending"));
    EXPECT_EQ(reg.find("frmicu"), zur.get());
    zur.reset(); // a destroyed window is no longer loaded
    EXPECT_FALSE(reg.IsFormLoaded("frmICU"));
    EXPECT_EQ(reg.names(), QStringList{"frmQuendle"});
}

TEST(WindowRegistry, ClosePassesAskRefusingWindowsAgainAndKeepTheMainWindow)
{
    WindowRegistry reg;
    QWidget main;
    StubbornWindow a(0), b(2), c(0);
    reg.add(&main, "frmQuendle");
    reg.add(&a, "frmPending");
    reg.add(&b, "frmZUR");
    reg.add(&c, "frmSearch");
    for (QWidget* w : {&main, static_cast<QWidget*>(&a), static_cast<QWidget*>(&b), static_cast<QWidget*>(&c)})
        w->show();

    EXPECT_TRUE(reg.closeAllExcept("FRMQUENDLE"));
    EXPECT_EQ(reg.names(), QStringList{"frmQuendle"});
    EXPECT_EQ(a.asked, 1);
    EXPECT_EQ(b.asked, 3); // refused twice, closed on the third pass
    EXPECT_TRUE(main.isVisible());
}

TEST(WindowRegistry, ClosePassesStopAtTheLimitWhenAWindowNeverCloses)
{
    WindowRegistry reg;
    QWidget main;
    StubbornWindow never(1000);
    reg.add(&main, "frmQuendle");
    reg.add(&never, "frmStuck");
    never.show();
    EXPECT_FALSE(reg.closeAllExcept("frmQuendle", 5));
    EXPECT_EQ(never.asked, 5);
    EXPECT_TRUE(reg.IsFormLoaded("frmStuck"));
}

TEST(WindowRegistry, ScopedWindowRegistersForItsLifetime)
{
    WindowRegistry reg;
    QWidget dlg;
    {
        ScopedWindow guard(&dlg, "frmOption", reg);
        EXPECT_TRUE(reg.IsFormLoaded("FRMOPTION"));
    }
    EXPECT_FALSE(reg.IsFormLoaded("frmOption"));
}

TEST(HelpService, RecordsRequestsWithTheHelpFile)
{
    HelpService::clearRequests();
    HelpService::setHelpFile("/reg/Brixdocs/Brixhelp.HLP");
    HelpService::open(5005);
    HelpService::openContents();
    HelpService::openSearch();
    ASSERT_EQ(HelpService::requests().size(), 3u);
    EXPECT_EQ(HelpService::requests()[0].kind, HelpService::Kind::Context);
    EXPECT_EQ(HelpService::requests()[0].context, 5005);
    EXPECT_EQ(HelpService::requests()[0].helpFile, "/reg/Brixdocs/Brixhelp.HLP");
    EXPECT_EQ(HelpService::requests()[2].kind, HelpService::Kind::Search);
    HelpService::clearRequests();
}

TEST(HelpService, F1OpensTheContextOfTheFocusedWidgetOrItsParent)
{
    HelpService::installHelpKey();
    HelpService::clearRequests();
    QWidget window;
    HelpService::setHelpContext(&window, 5012);
    auto* field = new QWidget(&window);
    auto* grid = new QWidget(&window);
    HelpService::setHelpContext(grid, 380); // a field editor uses the item number
    QWidget other;

    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(field, &f1);
    QApplication::sendEvent(grid, &f1);
    QApplication::sendEvent(&other, &f1);
    ASSERT_EQ(HelpService::requests().size(), 3u);
    EXPECT_EQ(HelpService::requests()[0].context, 5012);
    EXPECT_EQ(HelpService::requests()[1].context, 380);
    EXPECT_EQ(HelpService::requests()[2].kind, HelpService::Kind::Contents);
    HelpService::clearRequests();
}

TEST(Pointer, HourglassIsSetAndResetAsAWhole)
{
    ShowDefaultPointer();
    ShowHourglass();
    ShowHourglass();
    EXPECT_TRUE(IsHourglassShown());
    ShowDefaultPointer(); // one reset undoes any number of sets
    EXPECT_FALSE(IsHourglassShown());
    try {
        HourglassGuard guard;
        EXPECT_TRUE(IsHourglassShown());
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(IsHourglassShown());
}
