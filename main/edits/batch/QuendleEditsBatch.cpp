// Our batch edits runner: runs the edit set that EDITS-FOLDER/GENERIC.CFG names over a NAACCR file
// and writes its report; removes EDITS-FOLDER/WAIT.DOS when done.
#include "main/edits/BatchEditsRun.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString errors;
    const int status = quendle::edits::BatchRunnerMain(app.arguments(), &errors);
    if (!errors.isEmpty())
        std::fprintf(stderr, "%s\n", errors.toLocal8Bit().constData());
    return status;
}
