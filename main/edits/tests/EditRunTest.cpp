#include "main/edits/testkit/EditsTestSupport.h"

#include "main/edits/EditConfigStore.h"
#include "main/edits/EditResults.h"
#include "main/edits/EditRun.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/frmEditResults.h"
#include "main/edits/tests/ManyMessagesMetafile.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/RecordText.h"
#include "platform/text/Windows1252.h"
#include "testsupport/SourcePath.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

using namespace quendle;
using namespace quendle::edits;
using namespace quendle::edits::testing;

namespace {

const QString kAgeEdit = QStringLiteral("Age, Birth Date, Date of Diagnosis");

class EditRuns : public StartedEdits {
protected:
    void SetUp() override
    {
        StartedEdits::SetUp();
        core::resetGridState();
        // A configuration over the set of codes and dates, every edit following the set.
        conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName, LowerBDt, UpperDXDt, "
                       "UpperFUDt) VALUES (5, 'Codes', 'A', 'Quendle Demo - Codes and Dates', '01011973', "
                       "'12312030', '12312030')");
        ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Codes"));
    }
    void TearDown() override
    {
        core::resetGridState();
        StartedEdits::TearDown();
    }
    const dataobjects::NAACCRInfo& layout() { return *sharedDeliveredLayout(); }
    // A record text of the delivered layout with the given values (item number, stored value).
    QString record(const std::vector<std::pair<int, QString>>& values)
    {
        dataobjects::FieldValues v(layout().FieldCount());
        for (const auto& [item, value] : values)
            v.set(layout().IndexOfItem(item), value);
        return dataobjects::buildRecordText(layout(), v);
    }
    // A consistent abstract: nothing for the edits to find.
    std::vector<std::pair<int, QString>> clean()
    {
        return {{30, "2"}, {220, "2"}, {160, "01"}, {190, "0"}, {150, "1"}, {230, "050"},
                {400, "C509"}, {410, "1"}, {522, "8500"}, {523, "3"}, {420, "8500"}, {430, "3"},
                {440, "9"}, {490, "1"}, {500, "1"}, {610, "01"}, {1760, "1"}, {380, "00"},
                {240, "19500615"}, {390, "20000710"}, {1750, "20050101"}, {580, "20000701"}};
    }
    const EditMessage* message(const QString& editName)
    {
        for (std::size_t i = 1; i < editState().gEditMessages.size(); ++i)
            if (editState().gEditMessages[i].EditName == editName)
                return &editState().gEditMessages[i];
        return nullptr;
    }
    QStringList messageNames()
    {
        QStringList names;
        for (std::size_t i = 1; i < editState().gEditMessages.size(); ++i)
            names << editState().gEditMessages[i].EditName;
        return names;
    }
};

TEST_P(EditRuns, ACleanRecordGivesNoMessages)
{
    const EditRunResult result = RunEditSet(engine, layout(), record(clean()));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0) << messageNames().join(", ").toStdString();
    EXPECT_EQ(editState().gEditMessages.size(), 1u);
    EXPECT_EQ(editState().gstrEditsRecord.size(), layout().RecordLengthA());
}

TEST_P(EditRuns, MessagesNameTheirFieldsByItemNumber)
{
    auto values = clean();
    values.push_back({230, "020"}); // age that the dates do not give
    values.push_back({240, "20100615"}); // born after the diagnosis
    const EditRunResult result = RunEditSet(engine, layout(), record(values));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 2) << messageNames().join(", ").toStdString();
    const EditMessage* age = message(kAgeEdit);
    ASSERT_NE(age, nullptr) << messageNames().join(", ").toStdString();
    EXPECT_EQ(age->TypeLabel, "Error:   ");
    EXPECT_EQ(age->FieldCount, 3);
    EXPECT_EQ(age->EditSetHandle, editState().glngEditSetHandle);
    EXPECT_FALSE(age->Text.isEmpty());

    EditResults results;
    results.FillEditResults();
    ASSERT_EQ(results.messageItems().size(), 2);
    const int position = messageNames().indexOf(kAgeEdit);
    results.SelectEditMessage(position);
    EXPECT_EQ(results.label(), "Error:     " + kAgeEdit);
    EXPECT_EQ(editState().giMessageFieldNumbers, (std::vector<std::int16_t>{230, 240, 390}));
    ASSERT_EQ(results.fieldItems().size(), 3);
    EXPECT_TRUE(results.fieldItems()[0].endsWith(" = 020")) << results.fieldItems()[0].toStdString();
    // Values as the engine holds them: dates in its own form.
    EXPECT_TRUE(results.fieldItems()[1].endsWith(" = 20100615")) << results.fieldItems()[1].toStdString();
    EXPECT_TRUE(results.fieldItems()[2].endsWith(" = 20000710")) << results.fieldItems()[2].toStdString();
    EXPECT_EQ(results.selectedField(), 0);
}

TEST_P(EditRuns, AnAbstractOfTheRecordObjectsRunsAsItsRecordText)
{
    dataobjects::createCaseTables(conn(), layout());
    dataobjects::RecordObjectFactory factory(sharedConn(), sharedDeliveredLayout());
    auto values = clean();
    values.push_back({230, "020"});
    {
        auto a = factory.GetAbstracts(-1, -1, -1);
        a->SetDisplayValues(false);
        a->AddNew(41);
        for (const auto& [item, value] : values) {
            const int i = layout().IndexOfItem(item);
            if (a->IsOwnField(i))
                a->SetField(i, value);
        }
        a->Update();
    }
    auto stored = factory.GetAbstracts(41, -1, -1);
    ASSERT_FALSE(stored->IsEOF());
    const EditRunResult result = RunAbstractEdits(engine, layout(), factory, *stored);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 1) << messageNames().join(", ").toStdString();
    ASSERT_NE(message(kAgeEdit), nullptr);
    EditResults results;
    results.FillEditResults();
    EXPECT_EQ(editState().giMessageFieldNumbers, (std::vector<std::int16_t>{230, 240, 390}));
    // Only the front that the run reads is built; the whole text gives the same messages.
    EXPECT_EQ(editState().gstrEditsRecord, factory.AbstractBuffer(*stored).left(kMainRecordSize));
    const QStringList names = messageNames();
    ASSERT_EQ(RunEditSet(engine, layout(), factory.AbstractBuffer(*stored)).value_or(-1), 1);
    EXPECT_EQ(messageNames(), names);
}

// The run over the record objects hands the engine the same record, and leaves the same
// messages and record text, as the run over the abstract's record text, whatever letters the
// values hold: with and without a Windows-1252 byte, blank and Null.
TEST_P(EditRuns, AnAbstractOfTheRecordObjectsGivesTheEngineWhatItsTextGives)
{
    dataobjects::createCaseTables(conn(), layout());
    dataobjects::RecordObjectFactory factory(sharedConn(), sharedDeliveredLayout());
    const struct {
        dataobjects::FieldValue last, first;
    } names[] = {{QStringLiteral("Müller"), QStringLiteral("Zoë €")}, {QStringLiteral("Łukasz"), QStringLiteral("Ann")},
                 {QStringLiteral("  "), std::nullopt}, {QStringLiteral("O'Neil"), QStringLiteral("日本")}};
    auto values = clean();
    values.push_back({230, "020"});
    std::int64_t key = 50;
    for (const auto& n : names) {
        {
            auto a = factory.GetAbstracts(-1, -1, -1);
            a->SetDisplayValues(false);
            a->AddNew(++key);
            for (const auto& [item, value] : values) {
                const int i = layout().IndexOfItem(item);
                if (a->IsOwnField(i))
                    a->SetField(i, value);
            }
            a->SetField(layout().IndexOfItem(2230), n.last);
            a->SetField(layout().IndexOfItem(2240), n.first);
            a->Update();
        }
        auto stored = factory.GetAbstracts(key, -1, -1);
        ASSERT_FALSE(stored->IsEOF());
        const QString text = factory.AbstractBuffer(*stored, recordFieldPlan(engine, layout()).runLength);
        auto take = [&](const EditRunResult& result) {
            EXPECT_TRUE(result.has_value());
            QByteArray record;
            EXPECT_EQ(engine.RetrieveRecord(editState().glngMainRecord, kMainRecordSize, &record), 0);
            return std::tuple(result.value_or(-1), record, messageNames(), editState().gstrEditsRecord.text());
        };
        const auto viaObjects = take(RunAbstractEdits(engine, layout(), factory, *stored));
        const auto viaText = take(RunEditSet(engine, layout(), text));
        EXPECT_EQ(viaObjects, viaText) << n.last.value_or("(null)").toStdString();
        EXPECT_EQ(std::get<0>(viaObjects), 1);
        EXPECT_EQ(std::get<3>(viaObjects), text);
    }
}

TEST_P(EditRuns, OptionsAreAppliedAgainOnEveryRun)
{
    auto values = clean();
    values.push_back({240, "20100615"});
    ASSERT_EQ(RunEditSet(engine, layout(), record(values)).value_or(-1), 2);
    // Someone skips the birth date field between runs; the next run gives it back its edits.
    engine.FieldOptions(engine.FieldHandle("Date of Birth", "S", kMainLayout), 8);
    ASSERT_EQ(RunEditSet(engine, layout(), record(values)).value_or(-1), 2);
    // Suppressed for this configuration: the edit does not run.
    EditState& s = editState();
    for (std::size_t e = 1; e < s.gEditEntries.size(); ++e) {
        if (s.gEditEntries[e].EditName == kAgeEdit) {
            std::int32_t option = kOptionSuppressed;
            ASSERT_EQ(engine.EditOptions(s.glngEditSetHandle, s.gEditEntries[e].Position, &option), 0);
        }
    }
    ASSERT_EQ(RunEditSet(engine, layout(), record(values)).value_or(-1), 1);
    EXPECT_EQ(messageNames(), QStringList{"Date of Birth, Date of Diagnosis"});
}

// The options follow the layout a run is given, and hold through a reload of the edit set
// between runs (a reload clears the engine's marks of edits whose fields are skipped).
TEST_P(EditRuns, OptionsFollowTheLayoutAndHoldThroughAReload)
{
    // The program's layout without the birth date: the engine's birth date is not run.
    std::vector<dataobjects::LayoutRow> rows = dataobjects::readLayoutCsv(testsupport::sourcePath("data/layout/layout.csv"));
    for (dataobjects::LayoutRow& r : rows)
        if (r.itemNumber == 240)
            r.columnStart = r.fieldLength = 0; // an item without a place in the record
    const dataobjects::NAACCRInfo withoutBirth = dataobjects::NAACCRInfo::load(
        rows, dataobjects::readLayoutSettingsCsv(testsupport::sourcePath("data/layout/layout-settings.csv")));
    auto values = clean();
    values.push_back({240, "20100615"}); // born after the diagnosis
    const QString text = record(values);

    ASSERT_EQ(RunEditSet(engine, layout(), text).value_or(-1), 2);
    const QStringList all = messageNames();
    ASSERT_EQ(RunEditSet(engine, withoutBirth, text).value_or(-1), 0) << messageNames().join(", ").toStdString();
    ASSERT_EQ(RunEditSet(engine, withoutBirth, text).value_or(-1), 0);
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Codes")); // the set loaded again
    ASSERT_EQ(RunEditSet(engine, withoutBirth, text).value_or(-1), 0) << messageNames().join(", ").toStdString();
    ASSERT_EQ(RunEditSet(engine, layout(), text).value_or(-1), 2);
    EXPECT_EQ(messageNames(), all);
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Codes"));
    ASSERT_EQ(RunEditSet(engine, layout(), text).value_or(-1), 2);
    EXPECT_EQ(messageNames(), all);
}

// The record the engine holds after a run is the one its own steps make: the text taken whole,
// then each date through the engine's conversion, in order. The dates of the forms the run
// writes itself and those left to the engine give the same bytes, also after a NUL in the text
// (the engine takes a record up to it) and for a text shorter than the record.
TEST_P(EditRuns, TheRecordHoldsTheDatesAsTheEnginesConversionMakesThem)
{
    auto values = clean();
    values.push_back({1750, "2004"});     // a year alone
    values.push_back({580, "200401"});    // no day
    values.push_back({390, "99999999"});  // unknown
    values.push_back({240, "20041345"});  // no such month or day
    values.push_back({1860, "19000000"}); // century only
    QString odd = record(values);
    // Texts the record objects would not make: blanks inside a date, slashes, a line end.
    const RecordFieldPlan& plan = recordFieldPlan(engine, layout());
    ASSERT_GE(plan.dates.size(), 4u);
    odd.replace(plan.dates[0].start - 1, 8, QStringLiteral("01  2004"));
    odd.replace(plan.dates[1].start - 1, 8, QStringLiteral("1/5/04\r"));
    odd.replace(plan.dates[2].start - 1, 8, QStringLiteral("  19    "));
    QString withNul = odd;
    withNul[plan.dates[3].start + 2] = QChar(u'\0');
    const struct {
        const char* name;
        QString text;
    } cases[] = {{"clean", record(clean())}, {"odd dates", odd}, {"a NUL", withNul}, {"short", odd.left(300)}};

    EditState& s = editState();
    auto engineRecord = [&] {
        QByteArray bytes;
        EXPECT_EQ(engine.RetrieveRecord(s.glngMainRecord, kMainRecordSize, &bytes), 0);
        return bytes;
    };
    // The engine's own steps.
    auto expected = [&](const QString& text) {
        const QByteArray front = text::EncodeWindows1252(QStringView(text).left(kMainRecordSize));
        EXPECT_EQ(engine.SetRecord(s.glngMainRecord, 32), 0);
        EXPECT_EQ(engine.UpdateRecord(s.glngMainRecord, front), 0);
        for (const RecordFieldPlan::Field& f : recordFieldPlan(engine, layout()).dates)
            engine.UpdateField(f.dateHandle, front.mid(f.start - 1, f.length), QStringLiteral("D8"));
        return engineRecord();
    };
    // The demo's dates are all of a form the run writes itself.
    ASSERT_GT(plan.recordDatesEnd, 0);
    ASSERT_FALSE(plan.engineDates);
    for (const bool throughTheEngine : {false, true}) {
        if (throughTheEngine) {
            RecordFieldPlan& p = s.gRecordFieldPlan;
            for (RecordFieldPlan::Field& f : p.dates)
                f.form = 0;
            p.recordDatesEnd = 0;
            p.engineDates = true;
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (throughTheEngine ? ", through the engine" : ""));
            ASSERT_TRUE(RunEditSet(engine, layout(), c.text).has_value());
            const QByteArray after = engineRecord();
            EXPECT_EQ(after.size(), kMainRecordSize);
            EXPECT_EQ(after, expected(c.text));
        }
    }
}

TEST_P(EditRuns, AFailedRunIsReportedAsFailedNotPassed)
{
    auto values = clean();
    values.push_back({240, "20100615"});
    editState().glngEditSetHandle = 999; // no such edit set
    EXPECT_FALSE(RunEditSet(engine, layout(), record(values)).has_value());

    // An engine library that cannot be found fails the run too.
    QTemporaryDir empty;
    TrelkaLibrary missing({empty.path()}, false);
    EXPECT_FALSE(RunEditSet(missing, layout(), record(values)).has_value());
}

// The consolidated set compares the incoming abstract, held in the alternate layout's record, with
// the consolidated record; without an abstract that record is blank and the run still completes.
TEST_P(EditRuns, TheConsolidatedSetRunsWithOrWithoutAnIncomingAbstract)
{
    conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName) "
                   "VALUES (6, 'Consolidated', 'C', 'Quendle Demo - Consolidated')");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Consolidated"));
    auto otherSex = clean();
    otherSex.push_back({220, "1"});
    struct Case {
        const char* name;
        QString incoming;
        QStringList messages;
    };
    const Case cases[] = {
        {"no abstract", QString(), {}},
        {"same sex", record(clean()), {}},
        {"other sex", record(otherSex), {"Sex, Consolidated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditRunResult result = RunEditSet(engine, layout(), record(clean()), c.incoming);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(messageNames(), c.messages);
    }
    // A blank record after a filled one: nothing of the earlier abstract is left behind.
    ASSERT_TRUE(RunEditSet(engine, layout(), record(clean()), record(otherSex)).has_value());
    ASSERT_EQ(RunEditSet(engine, layout(), record(clean())).value_or(-1), 0);
}

TEST_P(EditRuns, AFieldClickFindsTheFieldInTheCaseEditorsGrids)
{
    auto values = clean();
    values.push_back({230, "020"});
    ASSERT_EQ(RunEditSet(engine, layout(), record(values)).value_or(-1), 1);

    namespace C = core::FieldGridColumn;
    auto makeGrid = [](const QString& name, const std::vector<int>& items) {
        auto grid = std::make_unique<core::FieldGrid>(name, int(items.size()) + 1, C::Count);
        for (std::size_t r = 0; r < items.size(); ++r)
            grid->setText(int(r) + 1, C::Item, QString::number(items[r]));
        return grid;
    };
    // Slot 1 the tumour (390 and 230), slot 2 the patient (240).
    auto tumor = makeGrid("GridNum1", {10, 230, 390});
    auto patient = makeGrid("GridNum2", {20, 240});
    core::GridState& g = core::gridState();
    g.gstrGridType[1] = "M";
    g.gstrGridType[2] = "P";
    g.giSelectedGrid = 1;

    EditResults results;
    results.setCaseGrids([&](int slot) { return slot == 1 ? tumor.get() : slot == 2 ? patient.get() : nullptr; });
    results.FillEditResults(); // selects the first field, 230, in the tumour grid
    EXPECT_EQ(g.giActiveCaseForm, 1);
    EXPECT_EQ(tumor->row(), 1 + 1);
    EXPECT_TRUE(results.FieldClicked(1)); // 240: not in the tumour grid, found in the patient grid
    EXPECT_EQ(patient->row(), 2);
    EXPECT_TRUE(results.FieldClicked(2)); // 390
    EXPECT_EQ(tumor->row(), 3);

    // An abstract grid is searched alone.
    g.gstrGridType[1] = "A";
    EXPECT_FALSE(results.FieldClicked(1));
}

TEST_P(EditRuns, TheWindowMirrorsTheMessagesAndFields)
{
    auto values = clean();
    values.push_back({230, "020"});
    values.push_back({240, "20100615"});
    ASSERT_EQ(RunEditSet(engine, layout(), record(values)).value_or(-1), 2);

    frmEditResults window;
    window.FillEditResults();
    EXPECT_EQ(window.windowTitle(), "EDIT SET ");
    ASSERT_EQ(window.cboErrors->count(), 2);
    EXPECT_EQ(window.cboErrors->currentIndex(), 0);
    const int position = messageNames().indexOf(kAgeEdit);
    window.cboErrors->setCurrentIndex(position);
    EXPECT_EQ(window.lblErrorMsg->text(), "Error:     " + kAgeEdit);
    ASSERT_EQ(window.lstFields->count(), 3);
    EXPECT_EQ(window.lstFields->currentRow(), 0);
    EXPECT_TRUE(window.lstFields->item(2)->text().endsWith(" = 20000710"));
    EXPECT_EQ(editState().giMessageFieldNumbers, (std::vector<std::int16_t>{230, 240, 390}));
}

QUENDLE_DB_TEST(EditRuns);

// An engine started on a metafile whose one edit saves a message 450 times, and a configuration
// of its set.
class ManyMessageRuns : public EditsDb {
protected:
    void SetUp() override
    {
        EditsDb::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString metafile = QDir(dir.path()).filePath("many.rmf");
        writeManyMessagesMetafile(metafile, 450);
        core::CoreState& core = core::coreState();
        core.gobjLayout = sharedDeliveredLayout();
        core.giLayoutFieldCount = core.gobjLayout->FieldCount();
        core.gstrEditsLayout = kManyMessagesLayout;
        core.gstrAltEditsLayout.clear();
        ASSERT_TRUE(InitEdits(prompter, engine, metafile, kManyMessagesLayout));
        conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName) "
                       "VALUES (7, 'Many', 'A', 'Many Messages')");
        ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Many"));
        prompter.clear();
    }
    const dataobjects::NAACCRInfo& layout() { return *sharedDeliveredLayout(); }
    // The kept messages: 399 of the edit, then the engine's notice of its limit.
    void expectKeptMessages()
    {
        const auto& m = editState().gEditMessages;
        ASSERT_EQ(m.size(), 401u);
        for (std::size_t i = 1; i < 400; ++i) {
            EXPECT_EQ(m[i].Text, kSavedText) << i;
            EXPECT_EQ(m[i].EditName, kSavesMany) << i;
            EXPECT_EQ(m[i].TypeLabel, "Error:   ") << i;
        }
        EXPECT_EQ(m[400].Text, "Edit Engine Message: MAXIMUM OF 399 ERRORS PER RECORD EXCEEDED.");
    }
    QTemporaryDir dir;
    EngineCopy copy;
    TrelkaLibrary engine{{copy.folder()}, false};
};

// The engine keeps 400 messages of a record and counts the rest: a run reads those kept, gives
// the full count and leaves the engine ready for the next record.
TEST_P(ManyMessageRuns, ARecordWithMoreMessagesThanTheEngineKeepsGetsItsFullCount)
{
    for (const QString& type : {QStringLiteral("A"), QStringLiteral("I")}) {
        SCOPED_TRACE(type.toStdString());
        dataobjects::FieldValues values(layout().FieldCount());
        values.set(layout().IndexOfItem(10), type);
        const QString text = dataobjects::buildRecordText(layout(), values);
        EXPECT_EQ(RunEditSet(engine, layout(), text), std::optional<std::int32_t>(450));
        expectKeptMessages();
        EditResults results;
        results.FillEditResults();
        EXPECT_EQ(results.messageItems().size(), 400);

        // A single-field check of the record type runs the same edit.
        EXPECT_EQ(RunSingleFieldEdits(engine, layout(), layout().IndexOfItem(10), text),
                  std::optional<std::int32_t>(450));
        expectKeptMessages();
    }
}

QUENDLE_DB_TEST(ManyMessageRuns);

TEST(LeadingNumber, ReadsTheDigitsAtTheFront)
{
    EXPECT_EQ(LeadingNumber("123)"), 123);
    EXPECT_EQ(LeadingNumber(" 45"), 45);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("x1"), 0);
    EXPECT_EQ(LeadingNumber("99999999999"), 0);
}

TEST(ReplaceText, NeverSearchesWhatItInserted)
{
    EXPECT_EQ(ReplaceText("A & B & C", "&", "&&"), "A && B && C");
    EXPECT_EQ(ReplaceText("none", "&", "&&"), "none");
    EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceText("", "a", "b"), "");
    EXPECT_EQ(LastInStr("abcabc", "bc"), 5);
    EXPECT_EQ(LastInStr("abc", "x"), 0);
}

} // namespace

namespace {

TEST_P(EditRuns, FieldNumbersComeFromTheFirstFieldAtAColumn)
{
    const dataobjects::NAACCRInfo& l = layout();
    const int start = l.FieldStart(l.IndexOfItem(240));
    EXPECT_EQ(FieldNumberByColumn(l, start), 240);
    EXPECT_EQ(FieldNumberByColumn(l, 100000), 0);
    const RecordFieldPlan& plan = recordFieldPlan(engine, l);
    EXPECT_EQ(plan.itemByColumn.value(start), 240);
    EXPECT_FALSE(plan.runHandles.empty());
    EXPECT_TRUE(plan.markProstate);
}

} // namespace

// ---- Single-field edits -----------------------------------------------------------------------

TEST_P(EditRuns, ASingleFieldRunChecksOnlyTheEditsOfThatFieldAlone)
{
    struct Case {
        int item;
        QString value;
        QStringList edits; // the messages' edit names
    };
    const std::vector<Case> cases{
        {220, "2", {}},
        {220, "7", {"Sex (NAACCR 220)"}},
        {390, "20001340", {"Date of Diagnosis (NAACCR 390)"}},
        {390, "20290101", {"Date of Diagnosis, Today"}},
        // Before the birth date: only an edit of two fields would object, and it does not run.
        {390, "19400101", {}},
        // No edit of the set has the patient ID as its only field.
        {20, "ABC", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 = %2").arg(c.item).arg(c.value).toStdString());
        auto values = clean();
        values.push_back({c.item, c.value});
        const EditRunResult result =
            RunSingleFieldEdits(engine, layout(), layout().IndexOfItem(c.item), record(values));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, int(c.edits.size()));
        if (!c.edits.isEmpty()) {
            EXPECT_EQ(messageNames(), c.edits);
            EXPECT_EQ(editState().gEditMessages[1].TypeLabel, "Error:   ");
            EXPECT_FALSE(editState().gEditMessages[1].Text.isEmpty());
        }
    }
}

TEST_P(EditRuns, TheFieldIndexIsMadeOncePerLoadedSet)
{
    const int sex = layout().IndexOfItem(220);
    const int patientId = layout().IndexOfItem(20);
    ASSERT_EQ(RunSingleFieldEdits(engine, layout(), sex, record(clean())).value_or(-1), 0);
    const SingleFieldIndex& index = editState().gSingleFieldIndex;
    EXPECT_EQ(index.editSet, editState().glngEditSetHandle);
    EXPECT_TRUE(index.byField.contains(sex));
    EXPECT_FALSE(index.byField.contains(patientId));

    // Another configuration's set: the index follows it, and the patient ID now has its edit.
    conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName) VALUES (6, 'Required', 'A', "
                   "'Quendle Demo - Required')");
    ASSERT_TRUE(FillConfig(prompter, engine, conn(), "Required"));
    auto values = clean();
    values.push_back({20, "        "});
    ASSERT_EQ(RunSingleFieldEdits(engine, layout(), patientId, record(values)).value_or(-1), 1);
    EXPECT_EQ(messageNames(), QStringList{"Patient ID Number Required"});
    EXPECT_TRUE(editState().gSingleFieldIndex.byField.contains(patientId));
}

TEST_P(EditRuns, AFailedSingleFieldRunIsReportedAsFailed)
{
    editState().glngEditSetHandle = 999; // no such edit set
    EXPECT_FALSE(RunSingleFieldEdits(engine, layout(), layout().IndexOfItem(220), record(clean())).has_value());
}

TEST_P(EditRuns, WithoutALoadedSetTheSlotKindsDefaultConfigurationIsLoaded)
{
    struct Case {
        QString kind;
        QString abstractConfig, consolidatedConfig;
        bool loaded;
        QString message;
    };
    const std::vector<Case> cases{
        {"A", "", "Codes", false, "No EDITS configuration has been selected for abstracts."},
        {"M", "Codes", "", false, "No EDITS configuration has been selected for consolidated cases."},
        {"P", "Codes", "", false, "No EDITS configuration has been selected for consolidated cases."},
        {"A", "Codes", "", true, ""},
        {"M", "", "Codes", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        EditState& s = editState();
        s.glngEditSetHandle = 0;
        s.gstrAbstractConfig = c.abstractConfig;
        s.gstrConsolidatedConfig = c.consolidatedConfig;
        prompter.clear();
        EXPECT_EQ(LoadEditsConfig(prompter, engine, conn(), c.kind), c.loaded);
        EXPECT_EQ(s.glngEditSetHandle != 0, c.loaded);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].text(), c.message);
        }
    }
}
