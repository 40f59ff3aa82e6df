/*
 * Checks that each listing or log path the program builds lies under the program folder, in a
 * directory that already exists. The test points QUENDLE_HOME and gstrAppPath at a temporary
 * folder and makes the folders with CreateProgramFolders. For each path it then checks both
 * conditions, and at the end restores the environment.
 */
#include "main/admin/IntegrityCheck.h"
#include "main/case_editor/CaseCompare.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/import/frmSpecImport.h"
#include "main/linkage/frmLogGrid.h"
#include "main/search/PrintFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Every listing and log the program writes under its folder goes into a sub-folder the program
// makes, spelled as it makes it: file names are case-sensitive here.
TEST(ProgramFolderPaths, EveryListingGoesIntoAFolderTheProgramMakes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The prior value is kept so it can be put back at the end. isNull tells an unset variable
    // apart from an empty one.
    const QByteArray home = qgetenv("QUENDLE_HOME");
    qputenv("QUENDLE_HOME", folder.path().toLocal8Bit());
    core::resetCoreState();
    core::coreState().gstrAppPath = folder.path();
    ASSERT_TRUE(core::CreateProgramFolders(folder.path()));
    const struct {
        const char* what;
        QString path;
    } listings[] = {
        {"the consolidation review's printout", linkage::frmLogGrid::printoutPath()},
        {"the case comparison", case_editor::CompareFilePath()},
        {"the case printout", search::printFilePath()},
        {"the special import's log", import::frmSpecImport::LogPath()},
        {"the integrity report", admin::IntegrityReportPath(folder.path())},
    };
    for (const auto& listing : listings) {
        SCOPED_TRACE(listing.what);
        EXPECT_TRUE(QFileInfo(QFileInfo(listing.path).absolutePath()).isDir()) << listing.path.toStdString();
        // The trailing "/" keeps a sibling folder that shares the prefix from passing.
        EXPECT_TRUE(listing.path.startsWith(folder.path() + "/")) << listing.path.toStdString();
    }
    core::resetCoreState();
    if (home.isNull())
        qunsetenv("QUENDLE_HOME");
    else
        qputenv("QUENDLE_HOME", home);
}

} // namespace
