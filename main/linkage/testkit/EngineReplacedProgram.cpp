// A process that wires the logic engine as the program's start does, makes the real engine on the
// linkage-rules and validation-code databases named on its command line, replaces it with a
// scripted engine as the test kits do, and ends. Its exit status is 0 unless a step failed (1) or
// its command line is wrong (2); an end that crashes shows as a signal.
//   linkage_engine_replaced LINKAGE_RULES_CONNECTION_STRING CATVALS_CONNECTION_STRING
#include "logic_engine/interface/Fennick.h"
#include "main/core/CoreState.h"
#include "main/linkage/LinkageStartup.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/linkage/testkit/ScriptedEngine.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QCoreApplication>

#include <cstdio>

using namespace quendle;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINKAGE_RULES CATVALS\n", argv[0]);
        return 2;
    }
    // As at the program's start: the engine of the process is made before any connection opens,
    // so it outlives Qt SQL's registry of connections at the process's end.
    linkage::installLinkage();
    try {
        auto& s = core::coreState();
        s.gconLinkageRules = db::Connection::connect(QString::fromLocal8Bit(argv[1]));
        s.gconCatvals = db::Connection::connect(QString::fromLocal8Bit(argv[2]));
        linkage::setFennickFactory({});
        if (linkage::Fennick().LinkageRulesConnection() != s.gconLinkageRules) {
            std::fprintf(stderr, "the real engine did not take the program's connections\n");
            return 1;
        }
        linkage::testkit::useScriptedEngine();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    // The program's state lets go of its connections, as at the end of a test.
    core::resetCoreState();
    return 0;
}
