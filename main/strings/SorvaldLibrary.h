#pragma once

#include "platform/process/NamedLibrary.h"
#include "strcmp/Sorvald.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quendle::strings {

// The string library libSorvald.so, bound by file name at the first call: looked up first in
// the given folders (by default the program's own folder), then on the normal library path.
// Each export is bound at its own first call. A missing library or export raises an AppError
// at that call (53 "Could not find Sorvald.DLL", 453 for an export); the next call tries again.
class SorvaldLibrary {
public:
    static constexpr const char* kFileName = "libSorvald.so";

    // The program's own folder, then the library path.
    SorvaldLibrary();
    SorvaldLibrary(QStringList folders, bool searchLibraryPath);
    ~SorvaldLibrary();
    SorvaldLibrary(const SorvaldLibrary&) = delete;
    SorvaldLibrary& operator=(const SorvaldLibrary&) = delete;

    // The four-character Soundex code of the name (LINK_Soundex).
    QString soundex(const QString& name);
    // LINK_CRStrCmp on two 8-bit texts.
    double compare(const QByteArray& first, const QByteArray& second, quint32 type);

    // The file that was loaded, empty before the first successful load.
    QString loadedPath() const;
    // Why the last load failed, for diagnostics (the loader's own messages).
    QString lastLoadFailure() const;

private:
    process::NamedLibrary m_library;
    void* m_soundex = nullptr;
    void* m_strCmp = nullptr;
};

// The program-wide binding, loaded from the program's folder or the library path.
SorvaldLibrary& sorvaldLibrary();

// The Soundex code of a name as the patient saves store it. Failures (a missing library)
// reach the caller as AppError.
QString GetSoundex(const QString& name);

} // namespace quendle::strings
