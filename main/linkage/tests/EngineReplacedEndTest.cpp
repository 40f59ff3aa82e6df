// A process that replaced the real engine ends as any other: the engine of the process, which
// outlives Qt SQL's registry of connections, holds none of them at the exit.
#include "main/core/testkit/RegistryTest.h"
#include "testsupport/SourcePath.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace quendle::linkage {
namespace {

class EngineReplacedEnd : public core::testing::RegistryTest {};

// The process (testkit/EngineReplacedProgram.cpp) wires the engine as the program's start does,
// makes the real engine on its own connections to the two databases and replaces it with the
// scripted engine.
TEST_P(EngineReplacedEnd, AProcessThatReplacedTheRealEngineExitsWithZero)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(testsupport::programsFolder() + "/linkage_engine_replaced",
                  {db().extraDatabase("linkage"), db().extraDatabase("catvals")});
    ASSERT_TRUE(process.waitForFinished(120000)) << "the process did not end";
    const std::string said = process.readAll().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by signal " << process.exitCode() << "\n" << said;
    EXPECT_EQ(process.exitCode(), 0) << said;
}

QUENDLE_DB_TEST(EngineReplacedEnd);

} // namespace
} // namespace quendle::linkage
