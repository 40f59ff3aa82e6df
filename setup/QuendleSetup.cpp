// QuendleSetup: makes a registry data folder (sub-folders, databases, Quendle.ini).
//
//   QuendleSetup [--data-folder DIR] [--postgres "Driver=PostgreSQL;Server=...;Port=...;User=..."]
//                [--prefix NAME] [--setup-user-id ID] [--data-dir DATA] [--metafile FILE]
//
// Without --postgres the databases are SQLite files under DIR/mdbs ("File Server"). With it,
// the databases NAME_main, NAME_control, NAME_catvals and NAME_linkage are made on that server
// ("Client Server"); give the password through the libpq password file (~/.pgpass) so that it
// never lands in Quendle.ini. DIR defaults to $QUENDLE_HOME, else ~/.local/share/Quendle.
// DATA is the folder of the delivered data files (layout/, validation/); by default they are found
// beside the program, under ../share/quendle/data, or in the source tree it was built from.
// The administrator's password comes from QUENDLE_ADMIN_PASSWORD or is asked on the terminal.
//
//   QuendleSetup --clear-marks [--sign-ons [USERID]] [--data-folder DIR]
//
// Maintenance of an existing registry: clears exclusive-use marks left by a program that did not
// close (they keep every workstation from starting), and with --sign-ons the sign-on marks too.
// With --sign-ons USERID only that user's marks are cleared (sign-on and exclusive use).

#include "platform/error/AppError.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

QString readHidden(const char* prompt)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fputs("\n", stderr);
    }
    return QString::fromStdString(line);
}

QString askAdminPassword()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString first = readHidden("Administrator's password (1 to 7 characters): ");
        const QString problem = quendle::setup::adminPasswordProblem(first);
        if (!problem.isEmpty()) {
            std::cerr << problem.toStdString() << "\n";
            continue;
        }
        if (readHidden("Type it again: ") == first)
            return first;
        std::cerr << "The two entries differ.\n";
    }
    return {};
}

int usage()
{
    std::cerr << "usage: QuendleSetup [--data-folder DIR] [--postgres SERVER-CONNECTION] [--prefix NAME] "
                 "[--setup-user-id ID] [--data-dir DATA] [--metafile FILE]\n"
                 "       QuendleSetup --clear-marks [--sign-ons [USERID]] [--data-folder DIR]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("QuendleSetup");
    quendle::setup::RegistryOptions options;
    options.dataFolder = qEnvironmentVariable("QUENDLE_HOME");
    if (options.dataFolder.isEmpty())
        options.dataFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Quendle");

    const QStringList args = app.arguments().mid(1);
    bool clearMarks = false;
    bool signOns = false;
    QString signOnUser;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--data-folder" && hasValue)
            options.dataFolder = args[++i];
        else if (a == "--postgres" && hasValue)
            options.postgresServer = args[++i];
        else if (a == "--prefix" && hasValue)
            options.postgresPrefix = args[++i];
        else if (a == "--setup-user-id" && hasValue)
            options.setupUserId = args[++i];
        else if (a == "--data-dir" && hasValue)
            quendle::setup::setDeliveredDataFolder(args[++i]);
        else if (a == "--metafile" && hasValue)
            quendle::setup::setDeliveredEditsMetafile(args[++i]);
        else if (a == "--clear-marks")
            clearMarks = true;
        else if (a == "--sign-ons") {
            signOns = true;
            if (hasValue && !args[i + 1].startsWith("--"))
                signOnUser = args[++i];
        }
        else
            return usage();
    }

    if (clearMarks) {
        try {
            const QStringList ids =
                quendle::setup::clearUserMarks(QDir(options.dataFolder).filePath("Quendle.ini"), signOns, signOnUser);
            std::cout << "Marks cleared for: " << (ids.isEmpty() ? QString("nobody") : ids.join(", ")).toStdString()
                      << "\n";
            return 0;
        } catch (const quendle::AppError& e) {
            std::cerr << "Failed: " << e.description().toStdString() << " (" << e.number() << ")\n";
            return 1;
        }
    }

    options.adminPassword = qEnvironmentVariable("QUENDLE_ADMIN_PASSWORD");
    if (options.adminPassword.isEmpty())
        options.adminPassword = askAdminPassword();
    if (options.adminPassword.isEmpty()) {
        std::cerr << "No administrator's password given; nothing was made.\n";
        return 1;
    }

    try {
        const auto result = quendle::setup::createRegistry(options);
        for (const QString& w : result.warnings)
            std::cerr << "Warning: " << w.toStdString() << "\n";
        std::cout << "Registry made (" << result.mode.toStdString() << "): " << result.iniPath.toStdString() << "\n";
        return 0;
    } catch (const quendle::AppError& e) {
        std::cerr << "Setup failed: " << e.description().toStdString() << " (" << e.number() << ")\n";
        return 1;
    }
}
