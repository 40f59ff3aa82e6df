#pragma once

#include "platform/staging/CalcRecord.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace quendle::staging {

// The collaborative-staging library: the calculation and the schema tables. Texts travel as
// single-byte text of the system code page; texts that come back run to their first zero byte.
// A library that cannot be reached raises AppError at the call.
class StagingLibrary {
public:
    // Buffer sizes of the calls.
    static constexpr int kVersionSize = 15;
    static constexpr int kSchemaNameSize = 50;
    static constexpr int kPatternSize = 20;
    static constexpr int kCodeSize = 20;
    static constexpr int kDescriptionSize = 5000;
    static constexpr int kNoteSize = 1000;

    virtual ~StagingLibrary() = default;

    // Calculation.
    virtual QString version() = 0;
    // Reads the inputs of record and writes its outputs, flags and message in place.
    virtual void calculate(CalcRecord& record) = 0;

    // Schema tables. Rows, code columns, notes and footnotes count from 1.
    virtual std::int32_t schemaNumber(const QString& site, const QString& histology) = 0;
    virtual std::int32_t numberOfRows(std::int32_t schema, std::int32_t table) = 0;
    virtual QString schemaName(std::int32_t schema) = 0;
    // "a-b-c": a code columns before the description, a+b+c columns in all.
    virtual QString tablePattern(std::int32_t schema, std::int32_t table) = 0;
    // 0 and the text in *code, or another number when the cell has no code.
    virtual std::int32_t codeString(std::int32_t schema, std::int32_t table, std::int32_t row, std::int32_t column,
                                    QString* code) = 0;
    virtual std::int32_t descriptionString(std::int32_t schema, std::int32_t table, std::int32_t row,
                                           QString* description) = 0;
    virtual std::int32_t numberOfNotes(std::int32_t schema, std::int32_t table) = 0;
    virtual std::int32_t numberOfFootnotes(std::int32_t schema, std::int32_t table) = 0;
    virtual QString tableNote(std::int32_t schema, std::int32_t table, std::int32_t note) = 0;
    virtual QString tableFootnote(std::int32_t schema, std::int32_t table, std::int32_t footnote) = 0;
};

// The library the program uses. Unless one was installed: the shared library
// DlopenStagingLibrary::kFileName when it lies in the program's folder, else our demonstration
// schemas (FixtureStagingLibrary::demo()).
StagingLibrary& stagingLibrary();
// Replaces it (tests install a fixture); nullptr goes back to the choice above.
void setStagingLibrary(std::shared_ptr<StagingLibrary> library);

} // namespace quendle::staging
