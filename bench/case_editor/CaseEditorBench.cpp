// Opening one case in the case editor on each engine over the delivered layout: a patient with five
// tumours and twenty filed abstracts, every item column filled, loaded into the outline and the
// three grids (all fields).
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/GeneratedCase.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/TestDatabase.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchEngines.h"
#include "testsupport/DeliveredLayout.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace quendle;

namespace {

// The one patient the generated case is written under and that every iteration loads.
constexpr std::int64_t kPatient = 1;

// Each engine gets its own database holding the schema, the layout's case tables, project 1 and
// one generated case. The constructor ends by handing the connection to the program's global
// state, which the controller works through.
struct Fixture {
    db::testkit::TestDatabase database;
    std::shared_ptr<db::Connection> conn = database.connect();
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    std::shared_ptr<dataobjects::RecordObjectFactory> factory;

    explicit Fixture(db::Engine engine) : database(engine)
    {
        // main.sql is applied before main-rows.sql.
        setup::applySchema(*conn, "main.sql");
        setup::applySchema(*conn, "main-rows.sql");
        layout = std::make_shared<dataobjects::NAACCRInfo>(testsupport::deliveredLayout());
        dataobjects::createCaseTables(*conn, *layout);
        conn->execute("INSERT INTO PROJECTS (ProjectID, ProjectName, ProjectType, ProjectPriority) VALUES (1, 'ONE', 1, 1)");
        factory = std::make_shared<dataobjects::RecordObjectFactory>(conn, layout);
        dataobjects::testkit::GeneratorOptions options;
        options.patients = 26;
        options.fillAllFields = true;
        // 26 generated patients supply the field values; with fillAllFields every item column gets
        // one.
        const auto file = dataobjects::testkit::generateRecordFile(*layout, options);
        dataobjects::testkit::GeneratedCase shape;
        shape.patientId = kPatient;
        shape.tumors = 5;
        shape.abstracts = 20;
        shape.numberTumors = true;
        // Abstract k comes from record 5 + k and goes to tumour 1 + (k - 1) % 5. Abstracts 1 to 5
        // land on tumours 1 to 5, abstract 6 goes back to tumour 1, and so on, so each of the five
        // tumours gets four abstracts.
        shape.abstractRecord = [](int k) { return 5 + k; };
        shape.abstractTumor = [](int k) { return 1 + (k - 1) % 5; };
        dataobjects::testkit::writeGeneratedCase(*conn, *factory, *layout, file, shape);
        // Marks every abstract filed (Status1 103, Status2 0) under kPatient. Each abstract's
        // SeqNumCentr is copied from the MEDICALSUM row its MedRefID points at, so it agrees with
        // its tumour.
        conn->execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0, PatientID = ?, SeqNumCentr = "
                      "(SELECT m.SeqNumCentr FROM MEDICALSUM m WHERE m.MedRefID = ABSTRACTS.MedRefID)",
                      {qint64(kPatient)});
        // Both the core state and DataServices get the same connection; the destructor's
        // resetCoreState releases it again.
        core::coreState().gconMain = conn;
        core::DataServices().setMainConnection(conn);
        core::DataServices().setUserID("AB");
    }
    // The program's state lets go of the connection before the fixture closes it.
    ~Fixture() { core::resetCoreState(); }
};

void LoadCaseIntoEditor(benchmark::State& state, db::Engine engine)
{
    // The fixture and controller are built before the loop, so the setup work never counts toward
    // the time.
    Fixture f(engine);
    case_editor::CaseController controller(f.layout, f.factory, f.conn.get());
    double ms = 0;
    for (auto _ : state) {
        // loadCase takes no patient argument, so the case to load is set in the editor state
        // before every call.
        case_editor::caseEditorState().glngCaseToLoad = kPatient;
        // Only the loadCase call is timed; the checks that follow it stay outside ms.
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = controller.loadCase();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // 1 patient + 5 tumours + 20 abstracts = 26 outline entries, so fewer than 26 means part
        // of the case is missing.
        if (!loaded || controller.outline().size() < 26) {
            state.SkipWithError("the case did not load whole");
            break;
        }
        // Each of the three grids must show at least two rows.
        if (controller.grid(1).rows() < 2 || controller.grid(2).rows() < 2 || controller.grid(3).rows() < 2) {
            state.SkipWithError("a grid of the case was left without fields");
            break;
        }
    }
    // kAvgIterations divides the summed milliseconds by the iteration count, giving ms per load.
    // The counter name carries the engine.
    state.counters[bench::counterName("ms_per_case", engine)] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}
QUENDLE_ENGINE_BENCHMARK(LoadCaseIntoEditor, b->Unit(benchmark::kMillisecond));

} // namespace
