// The built-in extracts over the definitions a new registry is given, run as their dialogs run
// them on generated cases: every file is read back against the record layout.
#include "main/extracts/ExtractEngine.h"
#include "main/extracts/ExtractParams.h"
#include "main/extracts/InterstateExchange.h"
#include "main/extracts/tests/ExtractsTestKit.h"
#include "main/import/ImportFileCheck.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/GeneratedCase.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Recordset.h"
#include "setup/lib/DeliveredData.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quendle;
using namespace quendle::extracts;
using quendle::extracts::testing::layout;

namespace {

// Every record read back must carry these in REGTYPE and REGISTRYID. kRegistryId is the
// ten-character form that JustifiedRegistryId is expected to make of "98765".
constexpr const char* kRegType = "1";
constexpr const char* kRegistryId = "0000098765";
constexpr int kTumors = 3; // of one patient

int kindOf(const QString& type)
{
    return type == "I" ? 3 : type == "C" ? 2 : 1;
}

// An item's text in a record, by the layout.
QString itemText(const QString& record, const QString& fieldName)
{
    // FieldStart is 1-based, hence the -1.
    const int i = layout().IndexOfField(fieldName);
    return record.mid(layout().FieldStart(i) - 1, layout().FieldLength(i));
}

// The records of an extract file as a reader of NAACCR files takes them: each as long as the
// layout makes a record of its type and followed by CR LF, with the type letter and the record
// version at their columns and the items that identify the sender filled.
QStringList readBack(const QString& path, const QString& type)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no file " << path.toStdString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    // Records follow each other with only CR LF between them, so each step is length + 2. For a
    // record length L, the second record starts at byte L + 2, and a short final chunk fails the
    // size check.
    const int length = layout().RecordLength(kindOf(type));
    QStringList records;
    for (qsizetype at = 0; at < bytes.size(); at += length + 2) {
        const QString record = QString::fromLatin1(bytes.mid(at, length));
        EXPECT_EQ(record.size(), length) << "record " << records.size() + 1;
        EXPECT_EQ(bytes.mid(at + length, 2), "\r\n") << "record " << records.size() + 1;
        // Only the first character of the layout's version is expected, both at VersionStart and
        // in NAACCRRecVer.
        const std::string version = layout().Version().left(1).toStdString();
        EXPECT_EQ(record.mid(layout().RecordTypeStart() - 1, 1).toStdString(), type.toStdString());
        EXPECT_EQ(record.mid(layout().VersionStart() - 1, 1).toStdString(), version);
        EXPECT_EQ(itemText(record, "RECTYPE").toStdString(), type.toStdString());
        EXPECT_EQ(itemText(record, "NAACCRRecVer").toStdString(), version);
        EXPECT_EQ(itemText(record, "REGTYPE").toStdString(), kRegType);
        EXPECT_EQ(itemText(record, "REGISTRYID").toStdString(), kRegistryId);
        records << record;
    }
    return records;
}

class DeliveredExtracts : public extracts::testing::RegistryDb {
protected:
    void SetUp() override
    {
        // Seeds the built-in extract field definitions, then writes one generated case with
        // kTumors tumours and as many abstracts, abstract k belonging to tumour k. The generated
        // file has four patients with every field filled. The updates then put every tumour and
        // abstract in the 2005, WA, filed (status 103, above 99) group with FupUnusual '0', so all
        // kTumors are selected.
        RegistryDb::SetUp();
        ASSERT_TRUE(folder.isValid());
        setup::seedBuiltInExtractFields(conn(), layout());
        info = std::make_shared<dataobjects::NAACCRInfo>(layout());
        factory = std::make_unique<dataobjects::RecordObjectFactory>(sharedConn(), info);
        // A case with every item filled, its tumours diagnosed in 2005 in Washington and reportable.
        dataobjects::testkit::GeneratorOptions options;
        options.patients = 4;
        options.fillAllFields = true;
        const auto file = dataobjects::testkit::generateRecordFile(layout(), options);
        dataobjects::testkit::GeneratedCase shape;
        shape.tumors = kTumors;
        shape.abstracts = kTumors;
        shape.numberTumors = true;
        shape.abstractTumor = [](int k) { return k; };
        dataobjects::testkit::writeGeneratedCase(conn(), *factory, layout(), file, shape);
        conn().execute("UPDATE MEDICALSUM SET DxState = 'WA', DxDate = '20050315', PSite = 'C509', BehaviorICDO2 = '3', "
                       "BehaviorICDO3 = '3', HistTypeICDO2 = '8140', HistTypeICDO3 = '8140', FupUnusual = '0'");
        conn().execute("UPDATE PATIENTS SET VITALSTATUS = '1'");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, DxDate = '20050315'");
        conn().execute("UPDATE ABSTRACTS_3 SET DxState = 'WA', FupUnusual = '0'");
    }

    // A fresh engine over the fixture's prompter and connection, writing under the temporary
    // folder.
    ExtractEngine engine() { return ExtractEngine(prompter, conn(), layout(), folder.path()); }

    // The exchange from Oregon to Washington of the cases diagnosed in 2005, on both roads.
    InterstateParams orToWa2005(ExtractEngine& e, FacilityExtract& facility)
    {
        // The consolidated runner goes to the engine's ExtractCases and the facility runner to
        // ExportAbstracts. Both capture by reference, so e and facility must outlive the returned
        // params.
        InterstateParams dialog(
            prompter, [&e](ExtractRequest& r) { return e.ExtractCases(r); },
            [&facility](FacilityRequest& r) { return facility.ExportAbstracts(r); });
        // List entries are given as the dialog's lists show them: the code, then four spaces and
        // the name for the registry type, and the code, a tab and the name for states.
        dialog.regTypeEntry = QString(kRegType) + "    Population";
        dialog.regId = kRegistryId;
        dialog.sendingEntry = "OR\tOregon";
        dialog.receivingEntry = "WA\tWashington";
        dialog.dxDateFrom = "01/01/2005";
        dialog.dxDateTo = "12/31/2005";
        return dialog;
    }

    // The item numbers of an extract's definition, in the order the engine reads them.
    std::vector<int> definition(int extractId)
    {
        std::vector<int> items;
        // Ordered by ExtractFieldID, the order the definition's rows were added in.
        db::Recordset rows = db::Recordset::open(conn(), "SELECT Field FROM ExtractFields WHERE ExtractId = ? ORDER BY "
                                                         "ExtractFieldID",
                                                 {extractId}, db::CursorKind::ForwardOnly);
        for (; !rows.eof(); rows.moveNext())
            items.push_back(int(rows.integer("Field")));
        return items;
    }

    // Each record against the consolidated case it came from: every item of the extract's
    // definition that the record type holds carries the case's value, unless the extract's rules
    // leave it blank.
    void expectCaseValues(const QStringList& records, int extractId, const QString& type, bool requestorItems)
    {
        // Each record's tumour is found by its PatientID and SeqNumCentr, and its consolidated
        // buffer is built from that patient and tumour. Items past the record's end are skipped,
        // and so are the identifying ones, which readBack checks already.
        ASSERT_EQ(records.size(), kTumors);
        const std::vector<int> items = definition(extractId);
        const int length = layout().RecordLength(kindOf(type));
        for (const QString& record : records) {
            const qint64 patientId = itemText(record, "PatientID").toLongLong();
            const QString seq = itemText(record, "SeqNumCentr");
            auto patient = factory->GetPatient(patientId);
            auto tumor = factory->GetTumors(-1, patientId);
            tumor->Find(dataobjects::Criterion::equal("SeqNumCentr", seq));
            ASSERT_FALSE(patient->IsEOF() || tumor->IsEOF()) << patientId << "/" << seq.toStdString();
            const QString consolidated = factory->ConsolidatedBuffer(*patient, *tumor);
            for (int item : items) {
                const int i = layout().IndexOfItem(item);
                const int start = layout().FieldStart(i), width = layout().FieldLength(i);
                const QString name = layout().FieldName(i).toUpper();
                // start + width - 1 is the item's last column: an item at 3000 with width 10 ends
                // at 3009, past any shorter record.
                if (start + width - 1 > length ||
                    std::find(std::begin(setup::kExtractIdentifyingFields), std::end(setup::kExtractIdentifyingFields),
                              name) != std::end(setup::kExtractIdentifyingFields))
                    continue;
                const bool blank = (item > 9000 && !requestorItems) ||
                                   (extractId == kInterstateExchange && !requestorItems && start >= 1447 && start <= 1946) ||
                                   (extractId == kNAACCRCallForData && type == "I" && name == "BPCODE");
                EXPECT_EQ(record.mid(start - 1, width).toStdString(),
                          (blank ? QString(width, ' ') : consolidated.mid(start - 1, width)).toStdString())
                    << "extract " << extractId << " type " << type.toStdString() << " item " << item << " "
                    << name.toStdString();
            }
        }
    }

    QTemporaryDir folder;
    ui::ScriptedPrompter prompter;
    std::shared_ptr<dataobjects::NAACCRInfo> info;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
};

} // namespace

TEST_P(DeliveredExtracts, EveryDefinitionStartsWithTheIdentifyingItems)
{
    // Covers every extract id from kVoskCallForData to kInterstateExchange inclusive; each
    // definition's first four items must be the identifying ones, in this order.
    for (int id = kVoskCallForData; id <= kInterstateExchange; ++id) {
        QStringList first;
        for (int item : definition(id))
            if (first.size() < 4)
                first << layout().FieldName(layout().IndexOfItem(item)).toUpper();
        EXPECT_EQ(first, QStringList({"RECTYPE", "REGTYPE", "REGISTRYID", "NAACCRRECVER"})) << id;
    }
}

TEST_P(DeliveredExtracts, CallsForDataAreReadBackAgainstTheLayout)
{
    for (ParamsKind kind : {ParamsKind::NAACCR, ParamsKind::Vosk}) {
        for (bool typeC : {true, false}) {
            prompter.clear();
            prompter.answer(ui::Answer::OK);
            ExtractEngine e = engine();
            ExtractParams dialog(kind, prompter, conn().dialect(), [&](ExtractRequest& r) { return e.ExtractCases(r); });
            dialog.regTypeEntry = QString(kRegType) + "    Population";
            // The justified id must equal kRegistryId, because readBack compares REGISTRYID with
            // it.
            dialog.regId = JustifiedRegistryId("98765");
            dialog.stateEntry = "WA\tWashington";
            dialog.yearFrom = "2000";
            dialog.yearTo = "2010";
            dialog.recordTypeC = typeC;
            ASSERT_TRUE(dialog.Extract()) << prompter.lastMessage().text().toStdString();
            const QString type = typeC ? "C" : "I";
            // No file was scripted, so the file name is taken from the request the dialog sent.
            expectCaseValues(readBack(dialog.lastRequest().fileName, type), dialog.extractId, type, true);
        }
    }
}

TEST_P(DeliveredExtracts, TypeIAndCustomizedExtractsAreReadBackAgainstTheLayout)
{
    for (int id : {kTypeI, kCustomized}) {
        const bool requestorItems = id == kCustomized;
        const QString path = folder.filePath(QString("extract%1.txt").arg(id));
        prompter.clear();
        // The file, then OK to the count question.
        prompter.answerFile(path).answer(ui::Answer::OK);
        ExtractEngine e = engine();
        ExtractParams dialog(ParamsKind::IType, prompter, conn().dialect(), [&](ExtractRequest& r) { return e.ExtractCases(r); });
        dialog.extractId = id;
        dialog.regTypeEntry = QString(kRegType) + "    Population";
        dialog.regId = kRegistryId;
        dialog.stateEntry = "WA\tWashington";
        // The "***" entry stands for every county.
        dialog.countyEntries = {"***\t(All counties)"};
        dialog.dxDateFrom = "01/01/2005";
        dialog.dxDateTo = "12/31/2005";
        dialog.stateRequestorItems = requestorItems;
        ASSERT_TRUE(dialog.Extract()) << prompter.lastMessage().text().toStdString();
        const QString type = id == kTypeI ? "I" : "A";
        expectCaseValues(readBack(path, type), id, type, requestorItems);
    }
    // The customized extract's type A records are what the import takes.
    const import::FileFacts facts =
        import::CheckImportFile(folder.filePath("extract3.txt"), layout(), layout().Version());
    EXPECT_FALSE(facts.refused) << facts.message.toStdString();
    EXPECT_EQ(facts.totalRecords, kTumors);
}

TEST_P(DeliveredExtracts, InterstateExchangeFilesAreReadBackAgainstTheLayout)
{
    ExtractEngine e = engine();
    FacilityExtract facility(prompter, conn(), layout(), folder.path());
    InterstateParams dialog = orToWa2005(e, facility);
    // The exchange names its file from the choices and writes it under Extracts, and every run
    // here uses that same path.
    const QString path = QDir(folder.filePath("Extracts")).filePath("ORWA05V10.DAT");
    // The consolidated runs are asked only the count, while the facility run below is first asked
    // to replace the file.
    for (bool requestorItems : {false, true}) {
        prompter.clear();
        prompter.answer(ui::Answer::OK);
        dialog.facilityRecords = false;
        dialog.stateRequestorItems = requestorItems;
        ASSERT_TRUE(dialog.Extract()) << prompter.lastMessage().text().toStdString();
        expectCaseValues(readBack(path, "C"), kInterstateExchange, "C", requestorItems);
    }
    // Facility records: one type A record per filed abstract, which the import takes.
    prompter.clear();
    prompter.answer(ui::Answer::Yes).answer(ui::Answer::OK); // replace the file; the count
    dialog.facilityRecords = true;
    ASSERT_TRUE(dialog.Extract()) << prompter.lastMessage().text().toStdString();
    EXPECT_EQ(readBack(path, "A").size(), kTumors);
    const import::FileFacts facts = import::CheckImportFile(path, layout(), layout().Version());
    EXPECT_FALSE(facts.refused) << facts.message.toStdString();
}

// The follow-up flag sends a tumour when it is blank or '0': blank however the item is stored
// (Null, '' or a blank, as an import leaves it), on both roads of the exchange.
TEST_P(DeliveredExtracts, InterstateExchangeTakesABlankFlagHoweverItIsStored)
{
    // Sets FupUnusual row by row in key order in both MEDICALSUM and ABSTRACTS_3, so tumour k and
    // abstract k get the same flag. There must be exactly one flag per row.
    const auto setFlags = [&](const QVariantList& flags) {
        for (const char* table : {"MEDICALSUM", "ABSTRACTS_3"}) {
            const QString key = QString(table) == "MEDICALSUM" ? "MedRefID" : "AbsRefID";
            QList<qint64> keys;
            QSqlQuery q = conn().exec(QString("SELECT %1 FROM %2 ORDER BY %1").arg(key, table));
            while (q.next())
                keys << q.value(0).toLongLong();
            ASSERT_EQ(keys.size(), flags.size()) << table;
            for (qsizetype i = 0; i < keys.size(); ++i)
                conn().execute(QString("UPDATE %1 SET FupUnusual = ? WHERE %2 = ?").arg(table, key),
                               {flags[i], keys[i]});
        }
    };
    ExtractEngine e = engine();
    FacilityExtract facility(prompter, conn(), layout(), folder.path());
    InterstateParams dialog = orToWa2005(e, facility);
    const QString path = QDir(folder.filePath("Extracts")).filePath("ORWA05V10.DAT");
    struct Case {
        QVariantList flags;
        int sent;
    } cases[] = {
        {{QString(""), QVariant(), QString(" ")}, kTumors},
        {{QString(""), QVariant(), QString("1")}, 2},
        {{QString("0"), QString("2"), QString("1")}, 1},
    };
    for (const Case& c : cases) {
        setFlags(c.flags);
        for (bool facilityRecords : {false, true}) {
            // The file is removed before each run, so no replace question comes and the single OK
            // answers the count.
            QFile::remove(path);
            prompter.clear();
            prompter.answer(ui::Answer::OK);
            dialog.facilityRecords = facilityRecords;
            ASSERT_TRUE(dialog.Extract()) << prompter.lastMessage().text().toStdString();
            EXPECT_EQ(readBack(path, facilityRecords ? "A" : "C").size(), c.sent)
                << (facilityRecords ? "facility records, " : "consolidated records, ") << c.sent;
        }
    }
}

QUENDLE_DB_TEST(DeliveredExtracts);
