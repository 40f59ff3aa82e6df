#include "main/core/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

using namespace quendle::core;

TEST(SingleInstance, ASecondStartAsksTheFirstToShowItselfAndEnds)
{
    const QString key = "quendle-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(key);
    ASSERT_FALSE(first.activatePrevInstance(200)); // nobody there: this one listens
    QWidget window;
    window.showMinimized();
    first.setWindow(&window);
    int asked = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++asked; });

    // The second start runs in this process too: it only needs the socket to answer.
    bool secondEnds = false;
    std::thread([&] {
        SingleInstance second(key);
        secondEnds = second.activatePrevInstance(2000);
    }).join();
    EXPECT_TRUE(secondEnds);
    QElapsedTimer t;
    t.start();
    while (asked == 0 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.isMinimized());
}

TEST(SingleInstance, KeysDifferByProgramFolder)
{
    EXPECT_NE(SingleInstance::defaultKey("/a"), SingleInstance::defaultKey("/b"));
    EXPECT_EQ(SingleInstance::defaultKey("/a"), SingleInstance::defaultKey("/a/"));
}
