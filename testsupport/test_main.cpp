#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("QuendleTests");
    QApplication::setApplicationName("Quendle");
    ::testing::InitGoogleTest(&argc, argv);
    // No question may wait on the clerk while the program holds a write transaction open: on SQLite
    // it holds the registry's write lock, on PostgreSQL the rows written so far.
    quendle::ui::setQuestionWatch([](const QString& question) {
        const QStringList open = quendle::db::testkit::programsWriteTransactions();
        if (!open.isEmpty())
            ADD_FAILURE() << "A question waits on the clerk while a write transaction is open on "
                          << open.join(", ").toStdString() << ": " << question.toStdString();
    });
    // Every write transaction of the program locks tables and rows in its one order: two
    // workstations' writes never wait on each other in a circle. Another program's, which a test
    // makes on purpose, is not watched.
    quendle::db::setLockOrderWatch([](const quendle::db::Connection& connection, const QString& what) {
        if (!quendle::db::testkit::standsForAnotherProgram(connection))
            ADD_FAILURE() << "A write locked out of the lock order: " << what.toStdString();
    });
    return RUN_ALL_TESTS();
}
