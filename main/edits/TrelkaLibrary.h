#pragma once

#include "platform/process/NamedLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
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
    ~TrelkaLibrary();
    TrelkaLibrary(const TrelkaLibrary&) = delete;
    TrelkaLibrary& operator=(const TrelkaLibrary&) = delete;

    // Counts, over the whole process, the calls that may change the engine's field options: the
    // option calls, engine and layout starts, and every binding made or dropped (two bindings
    // of one library share its engine). An unchanged count means the options are as they were.
    static std::uint64_t optionsChanges();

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

    // The record's text; size is the record's size.
    std::int32_t RetrieveRecord(std::int32_t record, std::int32_t size, QByteArray* text);
    std::int32_t UpdateRecordEx(std::int32_t record, const QByteArray& text, std::int32_t start, std::int32_t length);
    std::int32_t UpdateField(std::int32_t field, const QByteArray& value, const QString& format);
    // The same with texts the caller holds as 8-bit text, each ended by a NUL.
    std::int32_t UpdateField(std::int32_t field, const char* value, const char* format);
    std::int32_t RecordLayoutOptions(const QString& layout, std::int32_t option);
    // The field's handle; -1 when no field matches.
    std::int32_t FieldHandle(const QString& name, const QString& kind, const QString& layout);
    std::int32_t FieldOptions(std::int32_t field, std::int32_t option);
    std::int32_t LoadEditSet(std::int32_t* editSet, const QString& name, std::int32_t* loadStatus, std::int32_t option);
    std::int32_t GetEditSetInfo(std::int32_t editSet, std::int32_t* edits);
    struct EditInfo {
        QString name;
        std::int32_t fields = 0, status = 0, options = 0, errors = 0, warnings = 0, skips = 0;
    };
    std::int32_t GetEditInfoEx(std::int32_t editSet, std::int32_t position, EditInfo* info);
    // Option -1 reads the edit's option into *option; any other value sets it.
    std::int32_t EditOptions(std::int32_t editSet, std::int32_t position, std::int32_t* option);
    std::int32_t ClearAllFlags();
    std::int32_t RunBatch(std::int32_t editSet, std::int32_t flags, std::int32_t* messages);
    // Runs the set's edits of one engine field (by its local number): with the flag 4 every edit
    // that uses the field, without it only those whose only field it is.
    std::int32_t RunSingle(std::int32_t editSet, std::int32_t localNumber, std::int32_t flags, std::int32_t* messages);
    // The count of the last run's messages: those the engine kept and those it only counted.
    std::int32_t GetMessageCount(std::int32_t* count);
    // The engine keeps the first 400 messages of a run, the 400th saying that the limit was
    // reached, and only counts the rest; a number beyond those kept answers 313.
    static constexpr std::int32_t kKeptMessages = 400;
    // How many of `count` messages can be read.
    static std::int32_t keptMessages(std::int32_t count) { return std::clamp(count, 0, kKeptMessages); }
    std::int32_t GetEditSetHandle(std::int32_t message, std::int32_t* editSet, std::int32_t* position);
    std::int32_t GetEditName(std::int32_t editSet, std::int32_t position, QString* name);
    // The type letter (a 2-character buffer) and the text (a buffer of the given length).
    std::int32_t GetMessageText(QString* type, std::int32_t message, QString* text, std::int32_t length);
    std::int32_t GetEditCounts(std::int32_t editSet, std::int32_t position, std::int32_t* fields);
    std::int32_t GetEditInfo(std::int32_t editSet, std::int32_t position, const QString& templateText, QString* text,
                             std::int32_t length);

    QString loadedPath() const { return m_library.loadedPath(); }
    QString lastLoadFailure() const { return m_library.lastLoadFailure(); }

private:
    template <typename F>
    F bind(const char* name, void*& cache)
    {
        // Set once and kept while the library is loaded (it is never unloaded before this object
        // goes): the calls per record need neither the lock nor the caller's name.
        if (cache)
            return reinterpret_cast<F>(cache);
        return reinterpret_cast<F>(m_library.symbol(name, cache, QString::fromLatin1(name)));
    }

    static void optionsMayChange();
    static std::atomic<std::uint64_t> s_optionsChanges;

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
    void* m_retrieveRecord = nullptr;
    void* m_updateRecordEx = nullptr;
    void* m_updateField = nullptr;
    void* m_recordLayoutOptions = nullptr;
    void* m_fieldHandle = nullptr;
    void* m_fieldOptions = nullptr;
    void* m_loadEditSet = nullptr;
    void* m_editSetInfo = nullptr;
    void* m_editInfoEx = nullptr;
    void* m_editOptions = nullptr;
    void* m_clearAllFlags = nullptr;
    void* m_runBatch = nullptr;
    void* m_runSingle = nullptr;
    void* m_messageCount = nullptr;
    void* m_editSetHandle = nullptr;
    void* m_editName = nullptr;
    void* m_messageText = nullptr;
    void* m_editCounts = nullptr;
    void* m_editInfo = nullptr;
};

// The program-wide binding.
TrelkaLibrary& trelkaLibrary();

// The part of a text before its first NUL; the text unchanged when it holds none.
QString TrimAtNull(const QString& text);

} // namespace quendle::edits
