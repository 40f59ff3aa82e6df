/*
 * Wraps each EE_ export of the edits engine in a method that converts Qt text to and from the
 * fixed 8-bit buffers the engine fills. Every method resolves its export through bind, which keeps
 * the pointer in that export's member, then calls it and returns the engine's status as it is.
 * Text outputs are copied only when the caller passed a place for them. Buffers are zero-filled
 * before each call, so fromBuffer stops at the first NUL or at the buffer's end. Calls that may
 * alter field options, and each construction and destruction, bump one process-wide counter that
 * callers compare to spot possible option changes.
 */
#include "main/edits/TrelkaLibrary.h"

#include <algorithm>

namespace quendle::edits {

namespace {

constexpr const char* kDisplayName = "Trelka32.DLL";

// Text in a caller's buffer, up to its first NUL (the buffer's end when it has none).
QString fromBuffer(const char* buffer, std::size_t size)
{
    // Latin-1 keeps each byte as one character. For a 6-byte buffer holding "AB" and four NULs, n
    // stops at 2 and the result is "AB". A buffer written to its last byte with no NUL yields all
    // six characters, so reading never goes past size.
    std::size_t n = 0;
    while (n < size && buffer[n] != '\0')
        ++n;
    return QString::fromLatin1(buffer, static_cast<qsizetype>(n));
}

} // namespace

// Starts at zero for the process; being atomic, increments made from bindings on different threads
// are not lost.
std::atomic<std::uint64_t> TrelkaLibrary::s_optionsChanges{0};

// Both NamedLibrary flags are set here, and only the flag after the folders differs from the other
// constructor. No library is loaded yet; the count is bumped because a new binding may come to
// share the engine with another.
TrelkaLibrary::TrelkaLibrary()
    : m_library(QString::fromLatin1(kFileName), QString::fromLatin1(kDisplayName), {}, true, true)
{
    optionsMayChange();
}

// The given folders replace the default search, and searchLibraryPath decides whether the library
// path follows them.
TrelkaLibrary::TrelkaLibrary(QStringList folders, bool searchLibraryPath)
    : m_library(QString::fromLatin1(kFileName), QString::fromLatin1(kDisplayName), std::move(folders), false,
                searchLibraryPath)
{
    optionsMayChange();
}

// Dropping a binding also counts as a possible options change, since another binding of the same
// library shares the engine's state.
TrelkaLibrary::~TrelkaLibrary()
{
    optionsMayChange();
}

std::uint64_t TrelkaLibrary::optionsChanges()
{
    // Callers keep this value and compare it with a later read; any difference means at least one
    // call that may change options happened in between, on any binding.
    return s_optionsChanges.load();
}

void TrelkaLibrary::optionsMayChange()
{
    ++s_optionsChanges;
}

std::int32_t TrelkaLibrary::Init(const QString& metafile, QString* version)
{
    // The count is bumped before binding, so even a failing Init, or one whose export is missing,
    // counts as a possible change.
    optionsMayChange();
    const auto fn = bind<std::int32_t (*)(const char*, char*)>("EE_Init", m_init);
    // The engine opens the file by its 8-bit name, as the file system spells it.
    const QByteArray path = metafile.toLocal8Bit();
    // The engine writes its version into a 5-byte buffer; a shorter version ends at its NUL, and
    // five written bytes are read whole by fromBuffer.
    char buffer[5] = {};
    const std::int32_t status = fn(path.constData(), buffer);
    // The version is copied whatever the status, so on failure it holds whatever the engine left
    // there, or empty text.
    if (version)
        *version = fromBuffer(buffer, sizeof buffer);
    return status;
}

std::int32_t TrelkaLibrary::AllocRecord(std::int32_t size, std::int32_t* handle)
{
    return bind<std::int32_t (*)(std::int32_t, std::int32_t*)>("EE_AllocRecord", m_allocRecord)(size, handle);
}

std::int32_t TrelkaLibrary::InitRecordLayout(std::int32_t record, const QString& layout)
{
    optionsMayChange();
    // The Latin-1 copy is kept in a local so its bytes outlive the engine call; characters outside
    // Latin-1 do not survive the conversion unchanged.
    const QByteArray name = layout.toLatin1();
    return bind<std::int32_t (*)(std::int32_t, const char*)>("EE_InitRecordLayout", m_initRecordLayout)(
        record, name.constData());
}

std::int32_t TrelkaLibrary::SetRecord(std::int32_t record, std::int32_t character)
{
    return bind<std::int32_t (*)(std::int32_t, std::int32_t)>("EE_SetRecord", m_setRecord)(record, character);
}

std::int32_t TrelkaLibrary::UpdateRecord(std::int32_t record, const QByteArray& text)
{
    // The engine receives only a pointer, so the text ends at its NUL: constData supplies one past
    // the array's size, and an embedded NUL would cut the text short.
    return bind<std::int32_t (*)(std::int32_t, const char*)>("EE_UpdateRecord", m_updateRecord)(record,
                                                                                               text.constData());
}

std::int32_t TrelkaLibrary::GetRecordLayoutInit(const QString& layout, std::int32_t* count)
{
    const QByteArray name = layout.toLatin1();
    return bind<std::int32_t (*)(const char*, std::int32_t*)>("EE_GetRecordLayoutInit", m_layoutInit)(
        name.constData(), count);
}

std::int32_t TrelkaLibrary::GetRecordLayoutField(LayoutFieldInfo* field)
{
    using Fn = std::int32_t (*)(std::int32_t*, std::int32_t*, char*, char*, char*, char*, std::int32_t*,
                                std::int32_t*);
    const auto fn = bind<Fn>("EE_GetRecordLayoutField", m_layoutField);
    // The three name buffers of 26 bytes and the 5-byte type buffer are zero-filled; the numeric
    // outputs go straight into the caller's struct, so field must not be null.
    char nameS[26] = {}, nameL[26] = {}, type[5] = {}, nameT[26] = {};
    const std::int32_t status =
        fn(&field->start, &field->localNumber, nameS, nameL, type, nameT, &field->length, &field->handle);
    // Names are copied whatever the status, so on failure they hold what the engine wrote, or
    // empty text.
    field->nameS = fromBuffer(nameS, sizeof nameS);
    field->nameL = fromBuffer(nameL, sizeof nameL);
    field->type = fromBuffer(type, sizeof type);
    field->nameT = fromBuffer(nameT, sizeof nameT);
    return status;
}

std::int32_t TrelkaLibrary::GetEditSetCount(std::int32_t* count)
{
    return bind<std::int32_t (*)(std::int32_t*)>("EE_GetEditSetCount", m_editSetCount)(count);
}

std::int32_t TrelkaLibrary::GetEditSetName(std::int32_t position, QString* name)
{
    const auto fn = bind<std::int32_t (*)(std::int32_t, char*)>("EE_GetEditSetName", m_editSetName);
    // Edit-set names come back in a 51-byte buffer; name may be null when only the status is
    // wanted.
    char buffer[51] = {};
    const std::int32_t status = fn(position, buffer);
    if (name)
        *name = fromBuffer(buffer, sizeof buffer);
    return status;
}

std::int32_t TrelkaLibrary::RetrieveRecord(std::int32_t record, std::int32_t size, QByteArray* text)
{
    // One byte more than the record's size, zero-filled, so a record that fills size bytes still
    // ends in a NUL. A size of 10 gives 11 bytes; a negative size becomes 0 and a 1-byte buffer.
    // The engine receives no length, so size must cover the whole record.
    QByteArray buffer(std::max(size, 0) + 1, '\0');
    const std::int32_t status =
        bind<std::int32_t (*)(std::int32_t, char*)>("EE_RetrieveRecord", m_retrieveRecord)(record, buffer.data());
    if (text)
        *text = buffer.left(buffer.indexOf('\0') < 0 ? buffer.size() : buffer.indexOf('\0'));
    return status;
}

std::int32_t TrelkaLibrary::UpdateRecordEx(std::int32_t record, const QByteArray& text, std::int32_t start,
                                           std::int32_t length)
{
    return bind<std::int32_t (*)(std::int32_t, const char*, std::int32_t, std::int32_t)>(
        "EE_UpdateRecordEx", m_updateRecordEx)(record, text.constData(), start, length);
}

std::int32_t TrelkaLibrary::UpdateField(std::int32_t field, const QByteArray& value, const QString& format)
{
    // The Latin-1 copy of format is a temporary that lives until the end of this full expression,
    // so its pointer stays valid for the whole engine call.
    return UpdateField(field, value.constData(), format.toLatin1().constData());
}

std::int32_t TrelkaLibrary::UpdateField(std::int32_t field, const char* value, const char* format)
{
    return bind<std::int32_t (*)(std::int32_t, const char*, const char*)>("EE_UpdateField", m_updateField)(
        field, value, format);
}

std::int32_t TrelkaLibrary::RecordLayoutOptions(const QString& layout, std::int32_t option)
{
    optionsMayChange();
    const QByteArray name = layout.toLatin1();
    // The option goes by the address of a local copy: anything the engine writes back into it is
    // dropped, and the caller's value stays unchanged.
    return bind<std::int32_t (*)(const char*, std::int32_t*)>("EE_RecordLayoutOptions", m_recordLayoutOptions)(
        name.constData(), &option);
}

std::int32_t TrelkaLibrary::FieldHandle(const QString& name, const QString& kind, const QString& layout)
{
    // All three Latin-1 copies are held in locals for the length of the call.
    const QByteArray n = name.toLatin1(), k = kind.toLatin1(), l = layout.toLatin1();
    return bind<std::int32_t (*)(const char*, const char*, const char*)>("EE_FieldHandle", m_fieldHandle)(
        n.constData(), k.constData(), l.constData());
}

std::int32_t TrelkaLibrary::FieldOptions(std::int32_t field, std::int32_t option)
{
    optionsMayChange();
    // As in RecordLayoutOptions, the option's address is that of a local copy, so a value written
    // back is dropped.
    return bind<std::int32_t (*)(std::int32_t, std::int32_t*)>("EE_FieldOptions", m_fieldOptions)(field, &option);
}

std::int32_t TrelkaLibrary::LoadEditSet(std::int32_t* editSet, const QString& name, std::int32_t* loadStatus,
                                        std::int32_t option)
{
    const QByteArray n = name.toLatin1();
    // The engine always gets a place for the load status; when the caller passes null it writes
    // into this local, which is discarded.
    std::int32_t ignored = 0;
    return bind<std::int32_t (*)(std::int32_t*, const char*, std::int32_t*, std::int32_t)>("EE_LoadEditSet",
                                                                                          m_loadEditSet)(
        editSet, n.constData(), loadStatus ? loadStatus : &ignored, option);
}

std::int32_t TrelkaLibrary::GetEditSetInfo(std::int32_t editSet, std::int32_t* edits)
{
    using Fn = std::int32_t (*)(std::int32_t, char*, std::int32_t*, std::int32_t*, std::int32_t*);
    // Only the edit count reaches the caller; the set's name, run flags and run field are written
    // into locals and discarded.
    char name[51] = {};
    std::int32_t runFlags = 0, runField = 0;
    return bind<Fn>("EE_GetEditSetInfo", m_editSetInfo)(editSet, name, edits, &runFlags, &runField);
}

std::int32_t TrelkaLibrary::GetEditInfoEx(std::int32_t editSet, std::int32_t position, EditInfo* info)
{
    using Fn = std::int32_t (*)(std::int32_t, std::int32_t, char*, std::int32_t*, std::int32_t*, std::int32_t*,
                                std::int32_t*, std::int32_t*, std::int32_t*);
    char name[51] = {};
    // info must not be null: its six counters are filled in place, and the name is copied after
    // the call whatever the status.
    const std::int32_t status = bind<Fn>("EE_GetEditInfoEx", m_editInfoEx)(
        editSet, position, name, &info->fields, &info->status, &info->options, &info->errors, &info->warnings,
        &info->skips);
    info->name = fromBuffer(name, sizeof name);
    return status;
}

std::int32_t TrelkaLibrary::EditOptions(std::int32_t editSet, std::int32_t position, std::int32_t* option)
{
    // The caller's pointer is passed through, so with option -1 the value read by the engine lands
    // in *option.
    return bind<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t*)>("EE_EditOptions", m_editOptions)(
        editSet, position, option);
}

std::int32_t TrelkaLibrary::ClearAllFlags()
{
    return bind<std::int32_t (*)()>("EE_ClearAllFlags", m_clearAllFlags)();
}

std::int32_t TrelkaLibrary::RunBatch(std::int32_t editSet, std::int32_t flags, std::int32_t* messages)
{
    using Callback = void (*)(intptr_t, const char*);
    // A zero context and a null callback are passed; the run's messages are read afterwards
    // through GetMessageCount and GetMessageText, up to kKeptMessages of them.
    return bind<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t*, intptr_t, Callback)>("EE_RunBatch",
                                                                                                m_runBatch)(
        editSet, flags, messages, 0, nullptr);
}

std::int32_t TrelkaLibrary::RunSingle(std::int32_t editSet, std::int32_t localNumber, std::int32_t flags,
                                     std::int32_t* messages)
{
    using Callback = void (*)(intptr_t, const char*);
    // Same zero context and null callback as RunBatch, with the field's local number added.
    return bind<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t*, intptr_t, Callback)>(
        "EE_RunSingle", m_runSingle)(editSet, localNumber, flags, messages, 0, nullptr);
}

std::int32_t TrelkaLibrary::GetMessageCount(std::int32_t* count)
{
    return bind<std::int32_t (*)(std::int32_t*)>("EE_GetMessageCount", m_messageCount)(count);
}

std::int32_t TrelkaLibrary::GetEditSetHandle(std::int32_t message, std::int32_t* editSet, std::int32_t* position)
{
    return bind<std::int32_t (*)(std::int32_t, std::int32_t*, std::int32_t*)>("EE_GetEditSetHandle",
                                                                              m_editSetHandle)(message, editSet,
                                                                                               position);
}

std::int32_t TrelkaLibrary::GetEditName(std::int32_t editSet, std::int32_t position, QString* name)
{
    char buffer[51] = {};
    const std::int32_t status =
        bind<std::int32_t (*)(std::int32_t, std::int32_t, char*)>("EE_GetEditName", m_editName)(editSet, position,
                                                                                              buffer);
    if (name)
        *name = fromBuffer(buffer, sizeof buffer);
    return status;
}

std::int32_t TrelkaLibrary::GetMessageText(QString* type, std::int32_t message, QString* text, std::int32_t length)
{
    using Fn = std::int32_t (*)(char*, std::int32_t, char*, std::int32_t);
    // The type letter takes one character and its NUL. The text buffer is one byte longer than the
    // length given to the engine, so it still ends in a NUL when the engine writes the full
    // length: length 80 gives an 81-byte buffer with 80 passed, and a length of 0 or below is
    // raised to 1.
    char letter[2] = {};
    QByteArray buffer(std::max(length, 1) + 1, '\0');
    const std::int32_t status =
        bind<Fn>("EE_GetMessageText", m_messageText)(letter, message, buffer.data(), std::max(length, 1));
    if (type)
        *type = fromBuffer(letter, sizeof letter);
    if (text)
        *text = fromBuffer(buffer.constData(), static_cast<std::size_t>(buffer.size()));
    return status;
}

std::int32_t TrelkaLibrary::GetEditCounts(std::int32_t editSet, std::int32_t position, std::int32_t* fields)
{
    using Fn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*,
                                std::int32_t*);
    // Only the field count reaches the caller; the error, warning and skip counts go into locals
    // that are discarded.
    std::int32_t errors = 0, warnings = 0, skips = 0;
    return bind<Fn>("EE_GetEditCounts", m_editCounts)(editSet, position, fields, &errors, &warnings, &skips);
}

std::int32_t TrelkaLibrary::GetEditInfo(std::int32_t editSet, std::int32_t position, const QString& templateText,
                                        QString* text, std::int32_t length)
{
    using Fn = std::int32_t (*)(std::int32_t, std::int32_t, const char*, char*, std::int32_t);
    const QByteArray t = templateText.toLatin1();
    // Same buffer rule as GetMessageText: the length is at least 1, one extra zero byte follows
    // it, and the text is cut at its first NUL.
    QByteArray buffer(std::max(length, 1) + 1, '\0');
    const std::int32_t status =
        bind<Fn>("EE_GetEditInfo", m_editInfo)(editSet, position, t.constData(), buffer.data(), std::max(length, 1));
    if (text)
        *text = fromBuffer(buffer.constData(), static_cast<std::size_t>(buffer.size()));
    return status;
}

TrelkaLibrary& trelkaLibrary()
{
    // Built at the first call, and C++ makes that initialisation thread-safe; destroyed at program
    // exit, where its destructor bumps the options count once more.
    static TrelkaLibrary library;
    return library;
}

QString TrimAtNull(const QString& text)
{
    // Works on text already converted, unlike fromBuffer, which works on raw bytes: "AB", a NUL,
    // then "C" gives "AB".
    const qsizetype at = text.indexOf(QChar(u'\0'));
    return at < 0 ? text : text.left(at);
}

} // namespace quendle::edits
