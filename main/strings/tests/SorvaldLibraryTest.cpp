/*
 * Tests SorvaldLibrary against libraries built into folders named at build time: one with both
 * exports and one without them. Most tests build their own instance limited to one folder with the
 * library path off, so results do not depend on the program-wide instance. One test uses the
 * program-wide binding to check that the program's own folder is searched first.
 */
#include "main/strings/SorvaldLibrary.h"

#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quendle::strings {
namespace {

// Both folders come from build-time macros.
const QString kBuiltFolder = QStringLiteral(QUENDLE_SORVALD_DIR);
const QString kWithoutExportsFolder = QStringLiteral(QUENDLE_SORVALD_WITHOUT_EXPORTS_DIR);

using testsupport::caughtAppError;

TEST(SorvaldLibrary, CodesNamesThroughTheBuiltLibrary)
{
    // false turns off the normal library path, so only the built folder is tried.
    SorvaldLibrary library({kBuiltFolder}, false);
    EXPECT_EQ(library.soundex(QStringLiteral("Tymczak")), QStringLiteral("T520"));
    EXPECT_EQ(library.soundex(QStringLiteral("  o'brien")), QStringLiteral("O165"));
    // An empty name still gives a full four-character code, "0000".
    EXPECT_EQ(library.soundex(QString()), QStringLiteral("0000"));
    // Letters outside ASCII are not letters of the code.
    EXPECT_EQ(library.soundex(QStringLiteral("\u00C9mile")), QStringLiteral("M400"));
    EXPECT_EQ(library.soundex(QStringLiteral("\u0141ukasz")), QStringLiteral("U200"));
    EXPECT_EQ(library.loadedPath(), QDir(kBuiltFolder).filePath(QStringLiteral("libSorvald.so")));
}

TEST(SorvaldLibrary, ComparesThroughTheBuiltLibrary)
{
    SorvaldLibrary library({kBuiltFolder}, false);
    // Type 2 gives about 0.961 for these two texts, while type 0 on texts that differ only in case
    // gives 0.0.
    EXPECT_NEAR(library.compare("MARTHA", "MARHTA", 2), 0.961111, 1e-6);
    EXPECT_EQ(library.compare("abc", "ABC", 0), 0.0);
}

TEST(SorvaldLibrary, TheProgramFolderComesFirst)
{
    // The test program is built beside the library, as the program is.
    EXPECT_EQ(GetSoundex(QStringLiteral("Ashcraft")), QStringLiteral("A261"));
    EXPECT_EQ(sorvaldLibrary().loadedPath(),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libSorvald.so")));
}

TEST(SorvaldLibrary, AMissingLibraryRaisesTheProgramsMessage)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    SorvaldLibrary library({empty.path()}, false);
    const AppError e = caughtAppError([&] { library.soundex(QStringLiteral("Smith")); });
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.description(), QStringLiteral("Could not find Sorvald.DLL"));
    // The source is the caller name that soundex passes to symbol, not the export's name.
    EXPECT_EQ(e.source(), QStringLiteral("GetSoundex"));
    // A failed load leaves loadedPath empty.
    EXPECT_EQ(library.loadedPath(), QString());

    // The next call tries again and finds the library once it is there.
    ASSERT_TRUE(QFile::copy(QDir(kBuiltFolder).filePath(QStringLiteral("libSorvald.so")),
                            QDir(empty.path()).filePath(QStringLiteral("libSorvald.so"))));
    EXPECT_EQ(library.soundex(QStringLiteral("Smith")), QStringLiteral("S530"));
}

TEST(SorvaldLibrary, AFileThatIsNoLibraryIsReportedAsMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(QDir(folder.path()).filePath(QStringLiteral("libSorvald.so")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();

    // A file with the right name that cannot be loaded gives the same error 53. lastLoadFailure
    // keeps the loader's reason.
    SorvaldLibrary library({folder.path()}, false);
    const AppError e = caughtAppError([&] { library.compare("a", "b", 0); });
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.description(), QStringLiteral("Could not find Sorvald.DLL"));
    EXPECT_FALSE(library.lastLoadFailure().isEmpty());
}

TEST(SorvaldLibrary, AMissingExportIsNamed)
{
    SorvaldLibrary library({kWithoutExportsFolder}, false);
    const AppError soundex = caughtAppError([&] { library.soundex(QStringLiteral("Smith")); });
    EXPECT_EQ(soundex.number(), 453);
    // Each export is named in its own 453 message, followed by the display name rather than the
    // file name.
    EXPECT_EQ(soundex.description(), QStringLiteral("Can't find DLL entry point LINK_Soundex in Sorvald.DLL"));
    const AppError strCmp = caughtAppError([&] { library.compare("a", "b", 1); });
    EXPECT_EQ(strCmp.number(), 453);
    EXPECT_EQ(strCmp.description(), QStringLiteral("Can't find DLL entry point LINK_CRStrCmp in Sorvald.DLL"));
}

} // namespace
} // namespace quendle::strings
