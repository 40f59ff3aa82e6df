#pragma once

#include "platform/process/NamedLibrary.h"
#include "platform/staging/StagingLibrary.h"

namespace quendle::staging {

// A staging library in a shared object that exports the CStage_VB_ functions, bound by file name
// at the first call and each export at its own first call (a missing library raises AppError 53,
// a missing export AppError 453). Numbers are 32-bit by value; texts go in as zero-terminated
// single-byte copies; every buffer is zeroed before each call and handed over with its length:
//   int32_t CStage_VB_get_version(char* buf, int32_t len)
//   int32_t CStage_VB_calculate(void* record)                       (the 2204-byte record)
//   int32_t CStage_VB_get_schema_number(const char* site, const char* hist)
//   int32_t CStage_VB_get_number_of_rows(int32_t schema, int32_t table)
//   int32_t CStage_VB_get_schema_name(int32_t schema, char* buf, int32_t len)
//   int32_t CStage_VB_get_table_pattern(int32_t schema, int32_t table, char* buf, int32_t len)
//   int32_t CStage_VB_get_code_string(int32_t schema, int32_t table, int32_t row, int32_t col,
//                                     char* buf, int32_t len)
//   int32_t CStage_VB_get_description_string(int32_t schema, int32_t table, int32_t row, char* buf,
//                                            int32_t len)
//   int32_t CStage_VB_get_number_of_notes(int32_t schema, int32_t table)   (and _footnotes)
//   int32_t CStage_VB_get_table_note(int32_t schema, int32_t table, int32_t k, char* buf, int32_t len)
//                                                                          (and _footnote)
class DlopenStagingLibrary : public StagingLibrary {
public:
    static constexpr const char* kFileName = "libcsdllvb.so";

    // Looks in folders, then (when asked) on the library path.
    explicit DlopenStagingLibrary(QStringList folders, bool searchLibraryPath = false, QString fileName = kFileName);

    QString version() override;
    void calculate(CalcRecord& record) override;
    std::int32_t schemaNumber(const QString& site, const QString& histology) override;
    std::int32_t numberOfRows(std::int32_t schema, std::int32_t table) override;
    QString schemaName(std::int32_t schema) override;
    QString tablePattern(std::int32_t schema, std::int32_t table) override;
    std::int32_t codeString(std::int32_t schema, std::int32_t table, std::int32_t row, std::int32_t column,
                            QString* code) override;
    std::int32_t descriptionString(std::int32_t schema, std::int32_t table, std::int32_t row,
                                   QString* description) override;
    std::int32_t numberOfNotes(std::int32_t schema, std::int32_t table) override;
    std::int32_t numberOfFootnotes(std::int32_t schema, std::int32_t table) override;
    QString tableNote(std::int32_t schema, std::int32_t table, std::int32_t note) override;
    QString tableFootnote(std::int32_t schema, std::int32_t table, std::int32_t footnote) override;

    QString loadedPath() const { return m_library.loadedPath(); }

private:
    template <typename F>
    F bind(const char* name, void*& cache)
    {
        return reinterpret_cast<F>(m_library.symbol(name, cache, QStringLiteral("csdllvb")));
    }
    QString noteText(const char* name, void*& cache, std::int32_t schema, std::int32_t table, std::int32_t k);
    std::int32_t count(const char* name, void*& cache, std::int32_t schema, std::int32_t table);

    process::NamedLibrary m_library;
    void* m_version = nullptr;
    void* m_calculate = nullptr;
    void* m_schemaNumber = nullptr;
    void* m_rows = nullptr;
    void* m_schemaName = nullptr;
    void* m_pattern = nullptr;
    void* m_code = nullptr;
    void* m_description = nullptr;
    void* m_notes = nullptr;
    void* m_footnotes = nullptr;
    void* m_note = nullptr;
    void* m_footnote = nullptr;
};

} // namespace quendle::staging
