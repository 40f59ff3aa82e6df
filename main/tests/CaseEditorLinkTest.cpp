/*
 * Checks that a linkage run's request to open the case editor is checked against the user's editor
 * right: without it an "Access Denied" message is shown and no Update Case window opens, with it
 * Update Case opens keyed on the case, tumour and abstract passed.
 */
#include "main/SubsystemLinks.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/linkage/LinkageCalls.h"
#include "platform/ui/WindowRegistry.h"

#include <QCoreApplication>

using namespace quendle;

namespace {

// The linkage runs open the Update Case window on the case, tumour and abstract they processed.
class CaseEditorLink : public case_editor::testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        // AB holds the editor right and CD does not; the test's two halves rest on that
        // difference.
        conn().execute("INSERT INTO USERS (USERID, NAME, EDITOR) VALUES ('AB', 'Ann Bell', -1), ('CD', 'Carl Dunn', 0)");
        linkSubsystems();
    }
    void TearDown() override
    {
        // Cleared so that no later test inherits the call that linkSubsystems installed.
        linkage::setCaseEditorCall({});
        CaseEditorDb::TearDown();
    }
};

TEST_P(CaseEditorLink, AfterALinkageTheUpdateCaseWindowShowsTheProcessedTumourAndAbstract)
{
    core::coreState().gstrUserID = "CD";
    linkage::OpenCaseEditor(55, 7002, 502);
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
    ASSERT_FALSE(prompts->messages().empty());
    EXPECT_EQ(prompts->lastMessage().title(), "Access Denied");

    core::coreState().gstrUserID = "AB";
    linkage::OpenCaseEditor(55, 7002, 502);
    auto* w = qobject_cast<case_editor::frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->controller().slotKey(1), "55");
    EXPECT_EQ(w->controller().slotKey(2), "02");
    EXPECT_EQ(w->controller().slotKey(3), "7002");
    w->close();
    // Flushes the deferred delete so the closed window is gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QUENDLE_DB_TEST(CaseEditorLink);

} // namespace
