/*
 * Derives collaborative stage for one record and moves the results into the case editor's grid, or
 * into a record text and tumour object. DeriveCSStage cuts the input items out of the record by
 * layout and fills a CalcRecord. It lets the library calculate, then stores the version, message,
 * error flag and masked codes and texts in the program-wide StagingState. The writers read only
 * that state, so a derivation must come before any write. The grid writers set the change mark in
 * column 4, and the buffer writer overwrites fixed-width items in place. DescribeCSErrors turns
 * the library's flag bits into readable lines.
 */
#include "main/staging/CollabStage.h"

#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/staging/CaseEditorLink.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/error/AppError.h"
#include "platform/staging/StagingLibrary.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/Prompter.h"

#include <QStringList>

namespace quendle::staging {

// One state per process, built on first use; resetStagingState replaces it with defaults.
StagingState& stagingState()
{
    static StagingState state;
    return state;
}

void resetStagingState()
{
    stagingState() = StagingState{};
}

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A bit mask paired with the line shown when any of its bits is set in the flags.
struct FlagLine {
    std::int32_t bits;
    const char* text;
};

// One derivation's group of lines: a heading over everything, then sub-groups each with a
// heading of their own over one line per bit.
void describeGroup(std::int32_t flags, std::int32_t headBits, const char* head,
                   std::initializer_list<std::pair<FlagLine, std::initializer_list<FlagLine>>> subGroups,
                   std::initializer_list<FlagLine> tail, QStringList& out)
{
    // Nothing is written unless a head bit is set, and a null head skips the top heading. A
    // sub-group heading appears only when one of its bits is set, followed by the line of each of
    // its bits that is set. Tail lines are tested one by one.
    if (!(flags & headBits))
        return;
    if (head)
        out << QString::fromLatin1(head);
    for (const auto& [subHead, lines] : subGroups) {
        if (!(flags & subHead.bits))
            continue;
        out << QString::fromLatin1(subHead.text);
        for (const auto& l : lines)
            if (flags & l.bits)
                out << QString::fromLatin1(l.text);
    }
    for (const auto& l : tail)
        if (flags & l.bits)
            out << QString::fromLatin1(l.text);
}

// Cuts a field out of the record text by its layout start (counted from 1) and length. An index of
// 0 or less means the layout lacks the name and raises. A record that ends early gives a shorter
// or empty text.
QString itemText(const QString& record, const dataobjects::NAACCRInfo& layout, const QString& name)
{
    const int i = layout.IndexOfField(name);
    if (i <= 0)
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("DeriveCSStage"), QStringLiteral("The layout has no field ") + name + ".");
    return record.mid(layout.FieldStart(i) - 1, layout.FieldLength(i));
}

// Must run inside a catch block, since CaughtErrorText rethrows the active exception.
void reportTrapped(const QString& heading)
{
    ui::prompter().msgBox(heading + kCrLf + CaughtErrorText(), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Quendle"));
}

// Sets the change mark to "1" on every write, whether or not the value differs.
void setRow(core::FieldGrid& grid, int row, const QString& value)
{
    grid.setText(row, 1, value);
    grid.setText(row, 4, QStringLiteral("1"));
}

} // namespace

// Rethrows the active exception to learn its kind: an AppError keeps its own number, and any
// std::exception is given number 5. Other exception types leave this function.
QString CaughtErrorText()
{
    try {
        throw;
    } catch (const AppError& e) {
        return e.description() + "(" + QString::number(e.number()) + ")";
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what()) + "(5)";
    }
}

QString DescribeCSErrors(std::int32_t flags, int mask)
{
    QStringList out;
    // Only bits within 0xFFFE are reported, so flags of exactly 1 give an empty text.
    if (!(flags & 0xFFFE))
        return {};
    // Flags 0x6 under kComputeAJCC give the TNM heading, then "The lookup of T, N, or M for AJCC
    // failed.", "N lookup failed." and "M lookup failed."; the Eval group adds nothing.
    if (mask & kComputeAJCC) {
        describeGroup(flags, 0x2 | 0x4 | 0x8 | 0x80, "The TNM or Stage Group calculation failed.",
                      {{{0x2 | 0x4 | 0x8, "The lookup of T, N, or M for AJCC failed."},
                        {{0x2, "T lookup failed."}, {0x4, "N lookup failed."}, {0x8, "M lookup failed."}}}},
                      {{0x80, "AJCC Stage Group lookup failed."}}, out);
        // The Eval group has no top heading, so with only eval bits set the lines begin at "An
        // Eval lookup failed.".
        describeGroup(flags, 0x10 | 0x20 | 0x40, nullptr,
                      {{{0x10 | 0x20 | 0x40, "An Eval lookup failed."},
                        {{0x10, "T eval lookup failed."}, {0x20, "N eval lookup failed."}, {0x40, "M eval lookup failed."}}}},
                      {}, out);
    }
    // Each summary-stage group is described only when its derivation is in the mask, so a set bit
    // of a switched-off derivation stays silent.
    if (mask & kComputeSS1977)
        describeGroup(flags, 0xF00, "Something in the SEER Summary Stage 77 calculation failed.",
                      {{{0x700, "One or more lookups of TNM for SEER 77 failed."},
                        {{0x100, "Extension lookup for SEER 77 failed."},
                         {0x200, "Lymph nodes lookup for SEER 77 failed."},
                         {0x400, "Mets at DX lookup for SEER 77 failed."}}}},
                      {{0x800, "SEER Summary Stage 77 lookup failed."}}, out);
    if (mask & kComputeSS2000)
        describeGroup(flags, 0xF000, "Something in the SEER Summary Stage 2000 calculation failed.",
                      {{{0x7000, "One or more lookups of TNM for SEER 2000 failed."},
                        {{0x1000, "Extension lookup for SEER 2000 failed."},
                         {0x2000, "Lymph nodes lookup for SEER 2000 failed."},
                         {0x4000, "Mets at DX lookup for SEER 2000 failed."}}}},
                      {{0x8000, "SEER Summary Stage 2000 lookup failed."}}, out);
    // Every line, the last one included, ends in CR LF.
    QString text;
    for (const auto& l : out)
        text += l + kCrLf;
    return text;
}

// Compared as text: "1999" and "" count as before 2004, "2010" does not, and "9999" is treated
// like an early year.
bool IsPre2004Year(const QString& year)
{
    return year < QLatin1String("2004") || year == QLatin1String("9999");
}

// kDerivedSS1977 and kDerivedSS2000 map to their summary-stage bits; every other index maps to
// kComputeAJCC.
int ResultMask(int resultIndex)
{
    return resultIndex == kDerivedSS1977 ? kComputeSS1977 : resultIndex == kDerivedSS2000 ? kComputeSS2000 : kComputeAJCC;
}

QString DeriveCSStage(const QString& record, const dataobjects::NAACCRInfo& layout, int mask, StagingLibrary& library)
{
    auto& st = stagingState();
    // The flag is cleared before the year check, so a refused record carries no error over from an
    // earlier derivation.
    st.gblnCSError = false;
    // Characters 5-8 of DxDate hold the year: "03152003" gives "2003", which is refused without
    // calling the library.
    if (IsPre2004Year(itemText(record, layout, QStringLiteral("DxDate")).mid(4, 4)))
        return kPre2004Refusal;

    CalcRecord calc = EmptyCalcRecord();
    // Each input item is encoded as Windows-1252 and placed at its fixed offset and width in the
    // calculation record.
    for (const auto& in : kCalcInputs) {
        const QString value = itemText(record, layout, QString::fromLatin1(in.fieldName));
        PutInput(calc, in.offset, in.width, text::EncodeWindows1252(value));
    }
    // The version is stored even when the calculation then fails, so the writers can still record
    // it.
    st.CSResult.version = library.version();
    library.calculate(calc);

    // The library message is stored with CR LF line ends whether or not the derivation fails.
    QString message = text::DecodeWindows1252(FieldText(calc.message));
    message.replace(QLatin1Char('\n'), kCrLf);
    st.gstrCSMessage = message;

    const std::int32_t flags = calc.flagBits();
    QString returned;
    // Flags of 0 or 1 never count as failed. Above that, only a non-empty description does, so
    // bits of switched-off derivations do not set gblnCSError.
    if (flags > 1) {
        const QString lines = DescribeCSErrors(flags, mask);
        if (!lines.isEmpty()) {
            st.gblnCSError = true;
            // The failure text is the library message, a divider and the flag lines, and it also
            // replaces the stored message.
            returned = st.gstrCSMessage + "----- Return Code Interpretation -------" + kCrLf + lines;
            st.gstrCSMessage = returned;
        }
    }

    auto dec = [](const QByteArray& b) { return text::DecodeWindows1252(b); };
    // Texts in result-index order: T and its descriptor, N and its descriptor, M and its
    // descriptor, stage group, SS1977, SS2000.
    const std::array<QByteArray, 9> texts{FieldText(calc.ajccT),          FieldText(calc.ajccTDescriptor),
                                          FieldText(calc.ajccN),          FieldText(calc.ajccNDescriptor),
                                          FieldText(calc.ajccM),          FieldText(calc.ajccMDescriptor),
                                          FieldText(calc.ajccStageGroup), FieldText(calc.ss1977),
                                          FieldText(calc.ss2000)};
    // Results of derivations outside the mask are stored empty, so no code from an earlier call
    // survives in the state.
    for (int i = 0; i < kResultCodeCount; ++i) {
        const bool on = mask & ResultMask(i);
        st.CSResult.codes[i] = on ? dec(FieldText(calc.codes[i], 3)) : QString();
        st.CSResult.texts[i] = on ? dec(texts[i]) : QString();
    }
    return returned;
}

// Raises when no layout is loaded; otherwise uses the edit settings' mask and the program's
// library.
QString DeriveCSStage(const QString& record)
{
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("DeriveCSStage"), QStringLiteral("The record layout is not loaded."));
    return DeriveCSStage(record, *layout, edits::editState().giCSCalculation, stagingLibrary());
}

// Every tenth item from 2940 to 3050, twelve in all; 2945 is not one.
bool IsCSItem(int itemNumber)
{
    return itemNumber >= 2940 && itemNumber <= 3050 && itemNumber % 10 == 0;
}

bool IsCSTriggerItem(int itemNumber, const QString& dateText)
{
    // Every tenth item from 2800 to 2930, plus 522 and 400.
    if ((itemNumber >= 2800 && itemNumber <= 2930 && itemNumber % 10 == 0) || itemNumber == 522 || itemNumber == 400)
        return true;
    if (itemNumber == 390) {
        // A date without a readable year is no trigger.
        bool ok = false;
        // "01012004" makes 390 a trigger, while "01012003" does not, and neither does a date too
        // short to hold four year characters.
        const int year = dateText.mid(4, 4).toInt(&ok);
        return ok && dateText.mid(4, 4).size() == 4 && year > 2003;
    }
    return false;
}

// Names missing from the grid are skipped. A row with a non-blank value gets the change mark
// before it is blanked, and an already blank row keeps its mark unchanged. Flag rows become one
// space, result rows empty text.
void BlankCSFieldsInGrid(core::FieldGrid& grid)
{
    auto blank = [&](const char* name, const QString& value) {
        const int r = core::FindGridRow(grid, QString::fromLatin1(name));
        if (r < 0)
            return;
        if (!grid.text(r, 1).trimmed().isEmpty())
            grid.setText(r, 4, QStringLiteral("1"));
        grid.setText(r, 1, value);
    };
    for (const char* f : kCSFlagItems)
        blank(f, QStringLiteral(" "));
    for (const char* f : kCSResultItems)
        blank(f, QString());
}

void WriteCSFieldsInGrid(core::FieldGrid& grid, int mask)
{
    // The grid's date keeps its year at characters 7-10, not the record's 5-8. Without a DxDate
    // row the write goes ahead.
    const int dx = core::FindGridRow(grid, QStringLiteral("DxDate"));
    if (dx >= 0 && IsPre2004Year(grid.text(dx, 1).mid(6, 4)))
        return;
    const auto& st = stagingState();
    // The first version is filled only while empty; the latest is overwritten every time.
    const int first = core::FindGridRow(grid, QStringLiteral("CSVer1st"));
    if (first >= 0 && grid.text(first, 1).isEmpty())
        setRow(grid, first, st.CSResult.version);
    const int latest = core::FindGridRow(grid, QStringLiteral("CSVerLatest"));
    if (latest >= 0)
        setRow(grid, latest, st.CSResult.version);
    // Each flag item is paired with the mask at the same index. It reads "1" only when that
    // derivation is on and the last derivation did not fail, otherwise a space.
    for (std::size_t i = 0; i < kCSFlagItems.size(); ++i) {
        const int r = core::FindGridRow(grid, QString::fromLatin1(kCSFlagItems[i]));
        if (r >= 0)
            setRow(grid, r, !st.gblnCSError && (mask & kCSFlagMasks[i]) ? QStringLiteral("1") : QStringLiteral(" "));
    }
    // After a failure every result row is emptied, although the version rows above were still
    // written.
    for (int i = 0; i < kResultCodeCount; ++i) {
        const int r = core::FindGridRow(grid, QString::fromLatin1(kCSResultItems[std::size_t(i)]));
        if (r >= 0)
            setRow(grid, r, !st.gblnCSError && (mask & ResultMask(i)) ? st.CSResult.codes[std::size_t(i)] : QString());
    }
}

// Any exception becomes a message box instead of reaching the caller.
void BlankCSFields(core::FieldGrid& grid)
{
    try {
        BlankCSFieldsInGrid(grid);
    } catch (...) {
        reportTrapped(QStringLiteral("Error occurred in blanking out CS fields."));
    }
}

void WriteCSFieldsToGrid(core::FieldGrid& grid)
{
    try {
        WriteCSFieldsInGrid(grid, edits::editState().giCSCalculation);
    } catch (...) {
        reportTrapped(QStringLiteral("Error occurred writing the derived values to fields."));
    }
}

// CaseEditorGrid raises while no case editor is installed; that is reported under the same heading
// as a blanking failure.
void BlankCSFields(int slot)
{
    try {
        BlankCSFields(CaseEditorGrid(slot));
    } catch (...) {
        reportTrapped(QStringLiteral("Error occurred in blanking out CS fields."));
    }
}

// Also reports a missing case editor, under the writing heading.
void WriteCSFieldsToGrid(int slot)
{
    try {
        WriteCSFieldsToGrid(CaseEditorGrid(slot));
    } catch (...) {
        reportTrapped(QStringLiteral("Error occurred writing the derived values to fields."));
    }
}

bool DeriveStageIntoGrid(core::FieldGrid& grid, const QString& record, const std::function<void()>& showResult)
{
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("DeriveCSStage"), QStringLiteral("The record layout is not loaded."));
    // A patient slot has no record text: its year is empty and so before 2004.
    if (IsPre2004Year(record.isEmpty() ? QString() : itemText(record, *layout, QStringLiteral("DxDate")).mid(4, 4))) {
        ui::prompter().msgBox(kPre2004Refusal, ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        return false;
    }
    // DeriveCSStage repeats the year check. Its returned text, empty on success, replaces the
    // message stored inside it, so after a success the stored message is empty.
    const QString returned = DeriveCSStage(record);
    stagingState().gstrCSMessage = returned;
    // Runs before the grid is touched, so the window reads the fresh state.
    if (showResult)
        showResult();
    // The grid is written only after success; after a failure its derived rows are blanked and the
    // user is told.
    if (stagingState().gblnCSError) {
        BlankCSFields(grid);
        ui::prompter().msgBox(kCSErrorsBlanked, ui::Buttons::OK, ui::Icon::None, QStringLiteral("Quendle"));
    } else {
        WriteCSFieldsToGrid(grid);
    }
    return true;
}

bool StageGridBeforeSave(core::FieldGrid& grid, const QString& record, bool derive)
{
    // Without derive no library call is made and the derived rows are only blanked.
    if (!derive) {
        BlankCSFields(grid);
        return true;
    }
    // The returned text is dropped, and only gblnCSError decides. An early record date clears the
    // flag, so the write below runs, and it stops only if the grid's own date is early.
    DeriveCSStage(record);
    if (stagingState().gblnCSError) {
        BlankCSFields(grid);
        return false;
    }
    WriteCSFieldsToGrid(grid);
    return true;
}

void WriteCSFieldsToBuffer(QString& record, const CSFieldSetter& setField, const dataobjects::NAACCRInfo& layout,
                           int mask)
{
    // An early or 9999 year writes nothing, not even the version items.
    if (IsPre2004Year(itemText(record, layout, QStringLiteral("DxDate")).mid(4, 4)))
        return;
    const auto& st = stagingState();
    // Writes over the item from its start, blank-filled to its length, so that no tail of an
    // older, longer value stays in the record text.
    auto write = [&](const QString& name, const QString& value) {
        const int i = layout.IndexOfField(name);
        if (i <= 0)
            throw AppError(errnum::InvalidProcedureCall, QStringLiteral("WriteCSFieldsToBuffer"),
                           QStringLiteral("The layout has no field ") + name + ".");
        const int start = layout.FieldStart(i) - 1;
        const int length = layout.FieldLength(i);
        // A record ending before the item is padded with spaces first: a 100-character record with
        // an item starting at 121, length 4, grows to 124 characters.
        if (record.size() < start + length)
            record = record.leftJustified(start + length, QLatin1Char(' '));
        // The record and its object get the same value: what the item can hold.
        const QString fitted = value.left(length);
        record.replace(start, length, fitted.leftJustified(length, QLatin1Char(' ')));
        setField(i, fitted);
    };
    // The first version item is written only while blank; the latest is written every time.
    if (itemText(record, layout, QStringLiteral("CSVer1st")).trimmed().isEmpty())
        write(QStringLiteral("CSVer1st"), st.CSResult.version);
    write(QStringLiteral("CSVerLatest"), st.CSResult.version);
    // After a failed derivation only the versions are written, and the flags and results keep
    // their record values.
    if (st.gblnCSError)
        return;
    for (std::size_t i = 0; i < kCSFlagItems.size(); ++i)
        write(QString::fromLatin1(kCSFlagItems[i]), (mask & kCSFlagMasks[i]) ? QStringLiteral("1") : QStringLiteral(" "));
    for (int i = 0; i < kResultCodeCount; ++i) {
        const QString name = QString::fromLatin1(kCSResultItems[std::size_t(i)]);
        const int idx = layout.IndexOfField(name);
        const int length = idx > 0 ? layout.FieldLength(idx) : 0;
        // Switched-on results are justified by the item's data type to its length; switched-off
        // ones become all spaces of that length.
        write(name, (mask & ResultMask(i)) ? core::strJustify(st.CSResult.codes[std::size_t(i)], layout.DataType(idx), length)
                                           : QString(length, QLatin1Char(' ')));
    }
}

void WriteCSFieldsToBuffer(QString& record, dataobjects::RecordObject& tumor)
{
    // Raises when no layout is loaded; each value is also set on the tumour by its layout index.
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("WriteCSFieldsToBuffer"), QStringLiteral("The record layout is not loaded."));
    WriteCSFieldsToBuffer(
        record, [&](int index, const QString& value) { tumor.SetField(index, value); }, *layout,
        edits::editState().giCSCalculation);
}

CSStagingOutcome StageConsolidatedRecord(QString& record, dataobjects::RecordObject& tumor)
{
    // A failure returns its text and leaves the record and tumour untouched. An early date is no
    // failure: the write then stops on the same year and the outcome carries no text.
    const QString returned = DeriveCSStage(record);
    if (stagingState().gblnCSError)
        return {true, returned};
    WriteCSFieldsToBuffer(record, tumor);
    return {};
}

} // namespace quendle::staging
