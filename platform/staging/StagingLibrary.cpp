/*
 * Keeps the one process-wide StagingLibrary and chooses it lazily on first use, unless one has
 * been installed.
 */
#include "platform/staging/StagingLibrary.h"

#include "platform/staging/DlopenStagingLibrary.h"
#include "platform/staging/FixtureStagingLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quendle::staging {

namespace {
std::shared_ptr<StagingLibrary>& installed()
{
    // A function-local static, shared by stagingLibrary and setStagingLibrary.
    static std::shared_ptr<StagingLibrary> library;
    return library;
}
} // namespace

StagingLibrary& stagingLibrary()
{
    auto& lib = installed();
    if (!lib) {
        // With no QCoreApplication the folder is empty, so the shared library is never looked for
        // and the demo fixture is used. After setStagingLibrary(nullptr), the next call makes this
        // choice again.
        const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        if (!folder.isEmpty() && QFileInfo::exists(folder + "/" + DlopenStagingLibrary::kFileName))
            lib = std::make_shared<DlopenStagingLibrary>(QStringList{folder});
        else
            lib = FixtureStagingLibrary::demo();
    }
    return *lib;
}

void setStagingLibrary(std::shared_ptr<StagingLibrary> library)
{
    installed() = std::move(library);
}

} // namespace quendle::staging
