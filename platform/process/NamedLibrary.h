#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

namespace quendle::process {

// A shared library bound by its file name at the first call that needs it: looked up first in
// the given folders (and, when asked, the program's own folder before them), then on the normal
// library path. Each export is bound at its own first use and kept. A missing library raises
// AppError 53 "Could not find <display name>" and a missing export AppError 453 "Can't find DLL
// entry point <export> in <display name>", both with the caller as source; the next call tries
// again. Never unloaded before the object goes.
class NamedLibrary {
public:
    NamedLibrary(QString fileName, QString displayName, QStringList folders, bool useProgramFolder,
                 bool searchLibraryPath);
    ~NamedLibrary();
    NamedLibrary(const NamedLibrary&) = delete;
    NamedLibrary& operator=(const NamedLibrary&) = delete;

    // The export's address, kept in cache once bound (cache must live as long as this object).
    void* symbol(const char* name, void*& cache, const QString& caller);

    // The file that was loaded, empty before the first successful load.
    QString loadedPath() const;
    // Why the last load failed, for diagnostics (the loader's own messages).
    QString lastLoadFailure() const;

private:
    void loadLibrary(const QString& caller);

    mutable std::mutex m_mutex;
    QString m_fileName;
    QString m_displayName;
    QStringList m_folders;
    bool m_useProgramFolder;
    bool m_searchLibraryPath;
    void* m_handle = nullptr;
    QString m_loadedPath;
    QString m_lastLoadFailure;
};

} // namespace quendle::process
