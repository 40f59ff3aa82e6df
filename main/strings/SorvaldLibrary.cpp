/*
 * Wraps the string library's two exports through a NamedLibrary. Each call resolves its export by
 * name through m_library.symbol, which keeps the result in that export's own pointer slot, and
 * then calls it. sorvaldLibrary holds one program-wide instance, and GetSoundex goes through it.
 */
#include "main/strings/SorvaldLibrary.h"

#include "platform/error/AppError.h"

namespace quendle::strings {

namespace {

constexpr int kInvalidCall = 5;
constexpr const char* kDisplayName = "Sorvald.DLL";

} // namespace

// Gives no folders and true for the fourth argument, which is how the program's own folder comes
// first.
SorvaldLibrary::SorvaldLibrary()
    : m_library(QString::fromLatin1(kFileName), QString::fromLatin1(kDisplayName), {}, true, true)
{
}

SorvaldLibrary::SorvaldLibrary(QStringList folders, bool searchLibraryPath)
    : m_library(QString::fromLatin1(kFileName), QString::fromLatin1(kDisplayName), std::move(folders), false, searchLibraryPath)
{
}

SorvaldLibrary::~SorvaldLibrary() = default;

QString SorvaldLibrary::loadedPath() const
{
    return m_library.loadedPath();
}

QString SorvaldLibrary::lastLoadFailure() const
{
    return m_library.lastLoadFailure();
}

QString SorvaldLibrary::soundex(const QString& name)
{
    const QString caller = QStringLiteral("GetSoundex");
    const auto fn = reinterpret_cast<LINK_Soundex_fn>(m_library.symbol("LINK_Soundex", m_soundex, caller));
    // Only ASCII letters count in the code, so Latin-1 (with '?' for what it cannot hold)
    // gives the same code as the system code page would.
    const QByteArray text = name.toLatin1();
    // Four code characters plus a terminator, all zeroed before the call.
    char code[5] = {};
    const char* result = fn(text.constData(), code);
    if (!result)
        throw AppError(kInvalidCall, caller, QStringLiteral("LINK_Soundex returned no code"));
    // Exactly four characters are read from the returned pointer, not up to a terminator.
    return QString::fromLatin1(result, 4);
}

double SorvaldLibrary::compare(const QByteArray& first, const QByteArray& second, quint32 type)
{
    const auto fn =
        reinterpret_cast<LINK_CRStrCmp_fn>(m_library.symbol("LINK_CRStrCmp", m_strCmp, QStringLiteral("LINK_CRStrCmp")));
    return fn(first.constData(), second.constData(), type);
}

SorvaldLibrary& sorvaldLibrary()
{
    // A function-local static is built at the first call, and C++ makes that first construction
    // thread-safe.
    static SorvaldLibrary library;
    return library;
}

QString GetSoundex(const QString& name)
{
    return sorvaldLibrary().soundex(name);
}

} // namespace quendle::strings
