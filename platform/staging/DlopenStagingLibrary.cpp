#include "platform/staging/DlopenStagingLibrary.h"

#include "platform/text/Windows1252.h"

#include <vector>

namespace quendle::staging {

namespace {

using VersionFn = std::int32_t (*)(char*, std::int32_t);
using CalculateFn = std::int32_t (*)(void*);
using SchemaNumberFn = std::int32_t (*)(const char*, const char*);
using CountFn = std::int32_t (*)(std::int32_t, std::int32_t);
using SchemaNameFn = std::int32_t (*)(std::int32_t, char*, std::int32_t);
using PatternFn = std::int32_t (*)(std::int32_t, std::int32_t, char*, std::int32_t);
using CodeFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, char*, std::int32_t);
using RowTextFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, char*, std::int32_t);

// A zeroed buffer of n bytes plus a guard byte the library is never told about.
struct Buffer {
    explicit Buffer(int n) : bytes(std::size_t(n) + 1, '\0'), size(n) {}
    char* data() { return bytes.data(); }
    QString text() const { return text::DecodeWindows1252(FieldText(bytes.data(), std::size_t(size))); }
    std::vector<char> bytes;
    int size;
};

} // namespace

DlopenStagingLibrary::DlopenStagingLibrary(QStringList folders, bool searchLibraryPath, QString fileName)
    : m_library(fileName, QStringLiteral("csdllvb.DLL"), std::move(folders), false, searchLibraryPath)
{
}

QString DlopenStagingLibrary::version()
{
    auto fn = bind<VersionFn>("CStage_VB_get_version", m_version);
    Buffer buf(kVersionSize);
    fn(buf.data(), buf.size);
    return buf.text();
}

void DlopenStagingLibrary::calculate(CalcRecord& record)
{
    auto fn = bind<CalculateFn>("CStage_VB_calculate", m_calculate);
    fn(&record);
}

std::int32_t DlopenStagingLibrary::schemaNumber(const QString& site, const QString& histology)
{
    auto fn = bind<SchemaNumberFn>("CStage_VB_get_schema_number", m_schemaNumber);
    const QByteArray s = text::EncodeWindows1252(site);
    const QByteArray h = text::EncodeWindows1252(histology);
    return fn(s.constData(), h.constData());
}

std::int32_t DlopenStagingLibrary::count(const char* name, void*& cache, std::int32_t schema, std::int32_t table)
{
    return bind<CountFn>(name, cache)(schema, table);
}

std::int32_t DlopenStagingLibrary::numberOfRows(std::int32_t schema, std::int32_t table)
{
    return count("CStage_VB_get_number_of_rows", m_rows, schema, table);
}

QString DlopenStagingLibrary::schemaName(std::int32_t schema)
{
    auto fn = bind<SchemaNameFn>("CStage_VB_get_schema_name", m_schemaName);
    Buffer buf(kSchemaNameSize);
    fn(schema, buf.data(), buf.size);
    return buf.text();
}

QString DlopenStagingLibrary::tablePattern(std::int32_t schema, std::int32_t table)
{
    auto fn = bind<PatternFn>("CStage_VB_get_table_pattern", m_pattern);
    Buffer buf(kPatternSize);
    fn(schema, table, buf.data(), buf.size);
    return buf.text();
}

std::int32_t DlopenStagingLibrary::codeString(std::int32_t schema, std::int32_t table, std::int32_t row,
                                              std::int32_t column, QString* code)
{
    auto fn = bind<CodeFn>("CStage_VB_get_code_string", m_code);
    Buffer buf(kCodeSize);
    const std::int32_t rc = fn(schema, table, row, column, buf.data(), buf.size);
    *code = rc == 0 ? buf.text() : QString();
    return rc;
}

std::int32_t DlopenStagingLibrary::descriptionString(std::int32_t schema, std::int32_t table, std::int32_t row,
                                                     QString* description)
{
    auto fn = bind<RowTextFn>("CStage_VB_get_description_string", m_description);
    Buffer buf(kDescriptionSize);
    const std::int32_t rc = fn(schema, table, row, buf.data(), buf.size);
    *description = rc == 0 ? buf.text() : QString();
    return rc;
}

std::int32_t DlopenStagingLibrary::numberOfNotes(std::int32_t schema, std::int32_t table)
{
    return count("CStage_VB_get_number_of_notes", m_notes, schema, table);
}

std::int32_t DlopenStagingLibrary::numberOfFootnotes(std::int32_t schema, std::int32_t table)
{
    return count("CStage_VB_get_number_of_footnotes", m_footnotes, schema, table);
}

QString DlopenStagingLibrary::noteText(const char* name, void*& cache, std::int32_t schema, std::int32_t table,
                                       std::int32_t k)
{
    auto fn = bind<RowTextFn>(name, cache);
    // A fresh zeroed buffer for every note: no text of an earlier note can show through.
    Buffer buf(kNoteSize);
    fn(schema, table, k, buf.data(), buf.size);
    return buf.text();
}

QString DlopenStagingLibrary::tableNote(std::int32_t schema, std::int32_t table, std::int32_t note)
{
    return noteText("CStage_VB_get_table_note", m_note, schema, table, note);
}

QString DlopenStagingLibrary::tableFootnote(std::int32_t schema, std::int32_t table, std::int32_t footnote)
{
    return noteText("CStage_VB_get_table_footnote", m_footnote, schema, table, footnote);
}

} // namespace quendle::staging
