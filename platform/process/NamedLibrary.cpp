#include "platform/process/NamedLibrary.h"

#include "platform/error/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace quendle::process {

namespace {


QString dlFailure()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

NamedLibrary::NamedLibrary(QString fileName, QString displayName, QStringList folders, bool useProgramFolder,
                           bool searchLibraryPath)
    : m_fileName(std::move(fileName)),
      m_displayName(std::move(displayName)),
      m_folders(std::move(folders)),
      m_useProgramFolder(useProgramFolder),
      m_searchLibraryPath(searchLibraryPath)
{
}

NamedLibrary::~NamedLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

QString NamedLibrary::loadedPath() const
{
    std::lock_guard lock(m_mutex);
    return m_loadedPath;
}

QString NamedLibrary::lastLoadFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLoadFailure;
}

void NamedLibrary::loadLibrary(const QString& caller)
{
    QStringList folders = m_folders;
    if (m_useProgramFolder && QCoreApplication::instance())
        folders.prepend(QCoreApplication::applicationDirPath());

    QStringList failures;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(m_fileName);
        if (!QFileInfo::exists(path))
            continue;
        dlerror();
        if (void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
            m_handle = handle;
            m_loadedPath = path;
            return;
        }
        failures << dlFailure();
    }
    if (m_searchLibraryPath) {
        dlerror();
        // A bare file name: the loader searches its own path only.
        if (void* handle = dlopen(QFile::encodeName(m_fileName).constData(), RTLD_NOW | RTLD_LOCAL)) {
            m_handle = handle;
            link_map* map = nullptr;
            m_loadedPath = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name
                               ? QFile::decodeName(map->l_name)
                               : m_fileName;
            return;
        }
        failures << dlFailure();
    }
    m_lastLoadFailure =
        failures.isEmpty() ? QStringLiteral("%1 not found").arg(m_fileName) : failures.join(QStringLiteral("; "));
    throw AppError(errnum::FileNotFound, caller, QStringLiteral("Could not find ") + m_displayName);
}

void* NamedLibrary::symbol(const char* name, void*& cache, const QString& caller)
{
    std::lock_guard lock(m_mutex);
    if (cache)
        return cache;
    if (!m_handle)
        loadLibrary(caller);
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address) {
        m_lastLoadFailure = dlFailure();
        throw AppError(errnum::EntryPointNotFound, caller,
                       QStringLiteral("Can't find DLL entry point %1 in %2")
                           .arg(QString::fromLatin1(name), m_displayName));
    }
    cache = address;
    return address;
}

} // namespace quendle::process
