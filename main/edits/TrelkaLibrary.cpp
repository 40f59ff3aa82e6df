#include "main/edits/TrelkaLibrary.h"

namespace quendle::edits {

namespace {

constexpr const char* kDisplayName = "Trelka32.DLL";

// Text in a caller's buffer, up to its first NUL (the buffer's end when it has none).
QString fromBuffer(const char* buffer, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && buffer[n] != '\0')
        ++n;
    return QString::fromLatin1(buffer, static_cast<qsizetype>(n));
}

} // namespace

TrelkaLibrary::TrelkaLibrary()
    : m_library(QString::fromLatin1(kFileName), QString::fromLatin1(kDisplayName), {}, true, true)
{
}

TrelkaLibrary::TrelkaLibrary(QStringList folders, bool searchLibraryPath)
    : m_library(QString::fromLatin1(kFileName), QString::fromLatin1(kDisplayName), std::move(folders), false,
                searchLibraryPath)
{
}

std::int32_t TrelkaLibrary::Init(const QString& metafile, QString* version)
{
    const auto fn = bind<std::int32_t (*)(const char*, char*)>("EE_Init", m_init);
    // The engine opens the file by its 8-bit name, as the file system spells it.
    const QByteArray path = metafile.toLocal8Bit();
    char buffer[5] = {};
    const std::int32_t status = fn(path.constData(), buffer);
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
    char nameS[26] = {}, nameL[26] = {}, type[5] = {}, nameT[26] = {};
    const std::int32_t status =
        fn(&field->start, &field->localNumber, nameS, nameL, type, nameT, &field->length, &field->handle);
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
    char buffer[51] = {};
    const std::int32_t status = fn(position, buffer);
    if (name)
        *name = fromBuffer(buffer, sizeof buffer);
    return status;
}

TrelkaLibrary& trelkaLibrary()
{
    static TrelkaLibrary library;
    return library;
}

QString TrimAtNull(const QString& text)
{
    const qsizetype at = text.indexOf(QChar(u'\0'));
    return at < 0 ? text : text.left(at);
}

} // namespace quendle::edits
