#include "main/linkage/SorvaldLibrary.h"

#include "platform/error/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace quendle::linkage {

namespace {

constexpr int kFileNotFound = 53;
constexpr int kEntryPointNotFound = 453;
constexpr int kInvalidCall = 5;

QString dlFailure()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

SorvaldLibrary::SorvaldLibrary() : m_useProgramFolder(true), m_searchLibraryPath(true) {}

SorvaldLibrary::SorvaldLibrary(QStringList folders, bool searchLibraryPath)
    : m_folders(std::move(folders)), m_useProgramFolder(false), m_searchLibraryPath(searchLibraryPath)
{
}

SorvaldLibrary::~SorvaldLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

QString SorvaldLibrary::loadedPath() const
{
    std::lock_guard lock(m_mutex);
    return m_loadedPath;
}

QString SorvaldLibrary::lastLoadFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLoadFailure;
}

void SorvaldLibrary::loadLibrary(const QString& caller)
{
    QStringList folders = m_folders;
    if (m_useProgramFolder && QCoreApplication::instance())
        folders.prepend(QCoreApplication::applicationDirPath());

    QStringList failures;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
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
        if (void* handle = dlopen(kFileName, RTLD_NOW | RTLD_LOCAL)) {
            m_handle = handle;
            link_map* map = nullptr;
            m_loadedPath = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name
                               ? QFile::decodeName(map->l_name)
                               : QString::fromLatin1(kFileName);
            return;
        }
        failures << dlFailure();
    }
    m_lastLoadFailure = failures.isEmpty() ? QStringLiteral("%1 not found").arg(QString::fromLatin1(kFileName))
                                           : failures.join(QStringLiteral("; "));
    throw AppError(kFileNotFound, caller, QStringLiteral("Could not find Sorvald.DLL"));
}

void* SorvaldLibrary::symbol(const char* name, void*& cache, const QString& caller)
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
        throw AppError(kEntryPointNotFound, caller,
                       QStringLiteral("Can't find DLL entry point %1 in Sorvald.DLL").arg(QString::fromLatin1(name)));
    }
    cache = address;
    return address;
}

QString SorvaldLibrary::soundex(const QString& name)
{
    const QString caller = QStringLiteral("GetSoundex");
    const auto fn = reinterpret_cast<LINK_Soundex_fn>(symbol("LINK_Soundex", m_soundex, caller));
    // Only ASCII letters count in the code, so Latin-1 (with '?' for what it cannot hold)
    // gives the same code as the system code page would.
    const QByteArray text = name.toLatin1();
    char code[5] = {};
    const char* result = fn(text.constData(), code);
    if (!result)
        throw AppError(kInvalidCall, caller, QStringLiteral("LINK_Soundex returned no code"));
    return QString::fromLatin1(result, 4);
}

double SorvaldLibrary::compare(const QByteArray& first, const QByteArray& second, quint32 type)
{
    const auto fn =
        reinterpret_cast<LINK_CRStrCmp_fn>(symbol("LINK_CRStrCmp", m_strCmp, QStringLiteral("LINK_CRStrCmp")));
    return fn(first.constData(), second.constData(), type);
}

SorvaldLibrary& sorvaldLibrary()
{
    static SorvaldLibrary library;
    return library;
}

QString GetSoundex(const QString& name)
{
    return sorvaldLibrary().soundex(name);
}

} // namespace quendle::linkage
