/*
 * Test helpers for the staging tests. They build a record layout with every item the collaborative
 * staging code reads or writes, make fixed-width record texts for it and read items back out. They
 * also supply a scripted staging library. csLayout puts the date, site, histology, behaviour,
 * grade and age in tumour table 1, and size, extension and everything from addStageItems in table
 * 2. csRecord and item both work from the layout's 1-based starts and lengths.
 * ScriptedStagingLibrary answers calculate with fixed outputs, counts its calls and keeps the last
 * record it received, so tests can check what went in as well as what came out.
 */
#pragma once

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/staging/FixtureStagingLibrary.h"

#include <QString>
#include <vector>

namespace quendle::staging::testkit {

// The staging inputs after size and extension, the twelve derived items and the two version items,
// in tumour table `table`.
inline void addStageItems(dataobjects::testkit::LayoutBuilder& b, int table)
{
    // The third argument is the item's length in characters. The fourth, where given, is a type
    // letter passed to the builder.
    b.field(2820, "CSSizeExtEval", 1).tumor(table);
    b.field(2830, "CSLymphNodes", 3, "Y").tumor(table); // wider than its calculation field (2)
    b.field(2840, "CSNodesEval", 1).tumor(table);
    b.field(820, "EODNodPos", 2, "Y").tumor(table);
    b.field(830, "EODNodExam", 2, "Y").tumor(table);
    b.field(2850, "CSMetsDx", 2, "Y").tumor(table);
    b.field(2860, "CSMetsEval", 1).tumor(table);
    // The six SSF items get numbers 2880 to 2930 in steps of ten, each three wide.
    for (int k = 1; k <= 6; ++k)
        b.field(2870 + 10 * k, "CSSSF" + QString::number(k), 3, "Y").tumor(table);
    // derived[] and lengths[] pair by index. The twelve items get numbers 2940 to 3050 in steps of
    // ten. Only index 6, DerivedStageGroup, gets type "Y"; all others get "S".
    const char* derived[] = {"DerivedT",      "DerivedTDescrip", "DerivedN",          "DerivedNDescrip",
                             "DerivedM",      "DerivedMDescrip", "DerivedStageGroup", "DerivedSS1977",
                             "DerivedSS2000", "DerivedTNMFlag",  "DerivedSS77Flag",   "DerivedSS2000Flag"};
    const int lengths[] = {2, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1, 1};
    for (int i = 0; i < 12; ++i)
        b.field(2940 + 10 * i, derived[i], lengths[i], i == 6 ? "Y" : "S").tumor(table);
    // The two version items sit at 2935 and 2936, between SSF6 and the first derived item, and
    // both are six wide.
    b.field(2935, "CSVer1st", 6).tumor(table);
    b.field(2936, "CSVerLatest", 6).tumor(table);
}

// A layout with the date of diagnosis, the staging inputs, the derived items and the version items.
inline dataobjects::NAACCRInfo csLayout()
{
    dataobjects::testkit::LayoutBuilder b;
    b.field(390, "DxDate", 8, "D").tumor(1);
    b.field(400, "PSite", 4).tumor(1);
    b.field(522, "HistTypeICDO3", 4).tumor(1);
    b.field(523, "BehaviorICDO3", 1).tumor(1);
    b.field(440, "Grade", 1).tumor(1);
    b.field(230, "AgeDx", 3, "Y").tumor(1);
    // Size and extension go in table 2 with the items added by addStageItems, so the layout spans
    // two tumour tables.
    b.field(2800, "CSTumorSize", 3, "Y").tumor(2);
    b.field(2810, "CSExt", 3, "Y").tumor(2);
    addStageItems(b, 2);
    return b.build();
}

// A record of the layout's length with values put at their items.
inline QString csRecord(const dataobjects::NAACCRInfo& layout, const std::vector<std::pair<QString, QString>>& values)
{
    // The record length is the furthest end of any item. Starts are 1-based, so an item starting
    // at 5 with length 4 ends at 5 + 4 - 1 = 8.
    int length = 0;
    for (int i = 1; i <= layout.FieldCount(); ++i)
        length = std::max(length, layout.FieldStart(i) + layout.FieldLength(i) - 1);
    // The record is blank-filled, so every item not named in values reads as spaces.
    QString r(length, QLatin1Char(' '));
    for (const auto& [name, value] : values) {
        const int i = layout.IndexOfField(name);
        // Each value is cut to its item's length and then padded with blanks. "C50" in the
        // four-wide PSite becomes "C50 ", and "123" in a two-wide item becomes "12". Values are
        // applied in order, so a later value for the same name wins.
        r.replace(layout.FieldStart(i) - 1, layout.FieldLength(i),
                  value.left(layout.FieldLength(i)).leftJustified(layout.FieldLength(i)));
    }
    return r;
}

// Returns the item's text as stored, blanks included. If the record ends before the item does,
// QString::mid gives a shorter string.
inline QString item(const dataobjects::NAACCRInfo& layout, const QString& record, const QString& name)
{
    const int i = layout.IndexOfField(name);
    return record.mid(layout.FieldStart(i) - 1, layout.FieldLength(i));
}

// A library with set answers that keeps the last record it was handed.
class ScriptedStagingLibrary : public StagingLibrary {
public:
    // Tests change these before calling calculate. versionText answers version, flags goes into
    // the record's flag bits, message becomes the library message, and codes supplies the nine
    // result codes in order.
    QString versionText = QStringLiteral("T01.02");
    std::int32_t flags = 1;
    QByteArray message = "calculated";
    std::array<QByteArray, 9> codes{"10", "c", "00", "c", "00", "c", "10", "1", "2"};
    // last is assigned at each calculate call and calls counts those calls. Nothing resets either
    // between calls, so tests reset calls themselves.
    CalcRecord last = EmptyCalcRecord();
    int calls = 0;

    QString version() override { return versionText; }
    void calculate(CalcRecord& r) override
    {
        ++calls;
        // Taken before any output is written, so last shows the inputs and the outputs exactly as
        // the caller handed them in.
        last = r;
        // Every call writes the same outputs whatever the input: the nine codes, then T1, N0, M0
        // with descriptor "c", stage group I, L77 and L2000.
        for (int i = 0; i < 9; ++i)
            PutOutput(r.codes[i], 3, codes[std::size_t(i)]);
        PutOutput(r.ajccT, "T1");
        PutOutput(r.ajccTDescriptor, "c");
        PutOutput(r.ajccN, "N0");
        PutOutput(r.ajccNDescriptor, "c");
        PutOutput(r.ajccM, "M0");
        PutOutput(r.ajccMDescriptor, "c");
        PutOutput(r.ajccStageGroup, "I");
        PutOutput(r.ss1977, "L77");
        PutOutput(r.ss2000, "L2000");
        r.setFlagBits(flags);
        PutOutput(r.message, message);
    }
    // The lookup-table calls return empty data: zero schema, rows, notes and footnotes, and empty
    // names and patterns. codeString and descriptionString return 1 without writing their output.
    std::int32_t schemaNumber(const QString&, const QString&) override { return 0; }
    std::int32_t numberOfRows(std::int32_t, std::int32_t) override { return 0; }
    QString schemaName(std::int32_t) override { return {}; }
    QString tablePattern(std::int32_t, std::int32_t) override { return {}; }
    std::int32_t codeString(std::int32_t, std::int32_t, std::int32_t, std::int32_t, QString*) override { return 1; }
    std::int32_t descriptionString(std::int32_t, std::int32_t, std::int32_t, QString*) override { return 1; }
    std::int32_t numberOfNotes(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t numberOfFootnotes(std::int32_t, std::int32_t) override { return 0; }
    QString tableNote(std::int32_t, std::int32_t, std::int32_t) override { return {}; }
    QString tableFootnote(std::int32_t, std::int32_t, std::int32_t) override { return {}; }
};

} // namespace quendle::staging::testkit
