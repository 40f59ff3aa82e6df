#include "main/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>
#include <latch>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace quendle::core;
using Start = SingleInstance::Start;

namespace {
QString newKey()
{
    return "quendle-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

TEST(SingleInstance, ASecondStartAsksTheFirstToShowItselfAndEnds)
{
    const QString key = newKey();
    SingleInstance first(key);
    ASSERT_EQ(first.activatePrevInstance(200), Start::First); // nobody there: this one listens
    QWidget window;
    window.showMinimized();
    first.setWindow(&window);
    int asked = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++asked; });

    // The second start runs in this process too: it only needs the socket to answer.
    Start second = Start::Failed;
    std::thread([&] { second = SingleInstance(key).activatePrevInstance(2000); }).join();
    EXPECT_EQ(second, Start::OtherRunning);
    QElapsedTimer t;
    t.start();
    while (asked == 0 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.isMinimized());
}

// Both starts find nobody listening; the second runs whole before the first takes the name.
TEST(SingleInstance, AStartRacingIntoTheGapDoesNotMakeTwoFirsts)
{
    const QString key = newKey();
    SingleInstance first(key);
    SingleInstance second(key);
    Start secondStart = Start::Failed;
    first.setBeforeTakingName([&] { secondStart = second.activatePrevInstance(500); });
    const Start firstStart = first.activatePrevInstance(500);
    EXPECT_EQ(secondStart, Start::First);
    EXPECT_EQ(firstStart, Start::OtherRunning);
}

TEST(SingleInstance, OfTwoStartsRacingOnThreadsExactlyOneRuns)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString key = newKey();
        std::latch ready(2), done(2);
        Start results[2] = {Start::Failed, Start::Failed};
        auto start = [&](int i) {
            SingleInstance instance(key);
            ready.arrive_and_wait();
            results[i] = instance.activatePrevInstance(2000);
            done.arrive_and_wait(); // the winner keeps the name until both have looked
        };
        std::thread a(start, 0), b(start, 1);
        a.join();
        b.join();
        EXPECT_EQ(int(results[0] == Start::First) + int(results[1] == Start::First), 1);
        EXPECT_EQ(int(results[0] == Start::OtherRunning) + int(results[1] == Start::OtherRunning), 1);
    }
}

// A program that ended without closing leaves its lock file and its socket file behind.
TEST(SingleInstance, ALockAndSocketLeftByAProgramThatIsGoneAreTakenOver)
{
    const QString key = newKey();
    SingleInstance instance(key);
    // A lock file as a real holder writes it, with the number of a process that has ended.
    QByteArray lockText;
    {
        QLockFile probe(instance.lockFilePath());
        ASSERT_TRUE(probe.tryLock(0));
        QFile f(instance.lockFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        lockText = f.readAll();
        probe.unlock();
    }
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    lockText.replace(0, lockText.indexOf('\n'), QByteArray::number(deadPid));
    {
        QFile f(instance.lockFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lockText);
    }
    // A socket file nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(instance.serverName());
    ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(instance.serverName()));

    EXPECT_EQ(instance.activatePrevInstance(500), Start::First) << instance.errorString().toStdString();
    Start later = Start::Failed;
    std::thread([&] { later = SingleInstance(key).activatePrevInstance(2000); }).join();
    EXPECT_EQ(later, Start::OtherRunning);
}

// A live holder that never answers is not pushed aside: the start ends with a message.
TEST(SingleInstance, ALiveHolderThatDoesNotAnswerEndsTheStartWithAMessage)
{
    const QString key = newKey();
    SingleInstance instance(key);
    QLockFile holder(instance.lockFilePath());
    ASSERT_TRUE(holder.tryLock(0));
    EXPECT_EQ(instance.activatePrevInstance(300), Start::Failed);
    EXPECT_TRUE(instance.errorString().contains("does not answer")) << instance.errorString().toStdString();
    holder.unlock();
    EXPECT_EQ(instance.activatePrevInstance(300), Start::First);
}

TEST(SingleInstance, KeysDifferByProgramFolderAndFollowLinks)
{
    EXPECT_NE(SingleInstance::defaultKey("/a"), SingleInstance::defaultKey("/b"));
    EXPECT_EQ(SingleInstance::defaultKey("/a"), SingleInstance::defaultKey("/a/"));

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("real/registry"));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    const QString real = dir.filePath("real/registry");
    EXPECT_EQ(SingleInstance::defaultKey(dir.filePath("link/registry")), SingleInstance::defaultKey(real));
    EXPECT_EQ(SingleInstance::defaultKey(dir.filePath("link/registry/../registry")), SingleInstance::defaultKey(real));
    // A folder not made yet, reached through the link.
    EXPECT_EQ(SingleInstance::defaultKey(dir.filePath("link/new/one")),
              SingleInstance::defaultKey(dir.filePath("real/new/one")));
}
