#pragma once

#include "platform/process/NamedLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace quendle::edits {

// The edits engine libTrelka32.so, instance 0 through its EE_ exports, bound by file name at the
// first call (the program's own folder first, then the library path) and each export at its own
// first call. A missing library raises AppError 53 at that call, a missing export AppError 453.
// Texts travel as 8-bit text; texts that come back are cut at their first NUL.
class TrelkaLibrary {
public:
    static constexpr const char* kFileName = "libTrelka32.so";

    // The program's own folder, then the library path.
    TrelkaLibrary();
    TrelkaLibrary(QStringList folders, bool searchLibraryPath);

    std::int32_t Init(const QString& metafile, QString* version);
    std::int32_t AllocRecord(std::int32_t size, std::int32_t* handle);
    std::int32_t InitRecordLayout(std::int32_t record, const QString& layout);
    std::int32_t SetRecord(std::int32_t record, std::int32_t character);
    std::int32_t UpdateRecord(std::int32_t record, const QByteArray& text);
    std::int32_t GetRecordLayoutInit(const QString& layout, std::int32_t* count);
    struct LayoutFieldInfo {
        std::int32_t start = 0;
        std::int32_t localNumber = 0;
        QString nameS, nameL, type, nameT;
        std::int32_t length = 0;
        std::int32_t handle = 0;
    };
    std::int32_t GetRecordLayoutField(LayoutFieldInfo* field);
    std::int32_t GetEditSetCount(std::int32_t* count);
    std::int32_t GetEditSetName(std::int32_t position, QString* name);

    QString loadedPath() const { return m_library.loadedPath(); }
    QString lastLoadFailure() const { return m_library.lastLoadFailure(); }

private:
    template <typename F>
    F bind(const char* name, void*& cache)
    {
        return reinterpret_cast<F>(m_library.symbol(name, cache, QString::fromLatin1(name)));
    }

    process::NamedLibrary m_library;
    void* m_init = nullptr;
    void* m_allocRecord = nullptr;
    void* m_initRecordLayout = nullptr;
    void* m_setRecord = nullptr;
    void* m_updateRecord = nullptr;
    void* m_layoutInit = nullptr;
    void* m_layoutField = nullptr;
    void* m_editSetCount = nullptr;
    void* m_editSetName = nullptr;
};

// The program-wide binding.
TrelkaLibrary& trelkaLibrary();

// The part of a text before its first NUL; the text unchanged when it holds none.
QString TrimAtNull(const QString& text);

} // namespace quendle::edits
