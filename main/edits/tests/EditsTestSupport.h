#pragma once

#include "main/core/CoreState.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace quendle::edits::testing {

inline const QString kBuiltFolder = QStringLiteral(QUENDLE_TRELKA_DIR);
inline const QString kDemoMetafile = QStringLiteral(QUENDLE_DEMO_METAFILE);
inline const QString kMainLayout = QStringLiteral("Quendle Record A");
inline const QString kAltLayout = QStringLiteral("Quendle Record C");

// A copy of the built engine in a folder of its own: each copy is a separate engine, so every
// test starts with instance 0 closed.
class EngineCopy {
public:
    EngineCopy()
    {
        EXPECT_TRUE(m_dir.isValid());
        EXPECT_TRUE(QFile::copy(QDir(kBuiltFolder).filePath(TrelkaLibrary::kFileName),
                                QDir(m_dir.path()).filePath(TrelkaLibrary::kFileName)));
    }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The delivered record layout, as the program loads it at start-up.
inline std::shared_ptr<dataobjects::NAACCRInfo> deliveredLayout()
{
    static const auto info = [] {
        const QString dir = QStringLiteral(QUENDLE_SOURCE_DIR "/data/layout");
        return std::make_shared<dataobjects::NAACCRInfo>(dataobjects::NAACCRInfo::load(
            dataobjects::readLayoutCsv(dir + "/layout.csv"), dataobjects::readLayoutSettingsCsv(dir + "/layout-settings.csv")));
    }();
    return info;
}

// A main database made as the set-up makes it, as gconMain, and a clean edit state.
class EditsDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setup::createMainDatabase(conn(), "admin");
        core::resetCoreState();
        core::coreState().gconMain = sharedConn();
        resetEditState();
    }
    void TearDown() override
    {
        resetEditState();
        core::resetCoreState();
        DbTest::TearDown();
    }
    ui::ScriptedPrompter prompter;
};

// EditsDb with the engine started on the demo metafile and the delivered layout in place.
class StartedEdits : public EditsDb {
protected:
    void SetUp() override
    {
        EditsDb::SetUp();
        core::CoreState& core = core::coreState();
        core.gobjLayout = deliveredLayout();
        core.giLayoutFieldCount = core.gobjLayout->FieldCount();
        core.gstrEditsLayout = kMainLayout;
        core.gstrAltEditsLayout = kAltLayout;
        ASSERT_TRUE(InitEdits(prompter, engine, kDemoMetafile, kMainLayout));
        prompter.clear();
    }
    EngineCopy copy;
    TrelkaLibrary engine{{copy.folder()}, false};
};

} // namespace quendle::edits::testing
