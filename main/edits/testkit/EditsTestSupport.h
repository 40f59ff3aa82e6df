#pragma once

#include "main/core/CoreState.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace quendle::edits::testing {

// The folder of the built engine, and the demo metafile the build makes.
extern const QString kBuiltFolder;
extern const QString kDemoMetafile;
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
using core::testing::sharedDeliveredLayout;

// A main database made as the set-up makes it, as gconMain, and a clean edit state.
class EditsDb : public core::testing::CoreDb {
protected:
    void SetUp() override
    {
        CoreDb::SetUp();
        resetEditState();
    }
    void TearDown() override
    {
        resetEditState();
        CoreDb::TearDown();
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
        core.gobjLayout = sharedDeliveredLayout();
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
