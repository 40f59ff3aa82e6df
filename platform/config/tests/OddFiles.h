#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

// Files in a settings file's place that must never be read: a FIFO (a read waits for a writer)
// and a link to /dev/zero (a read never ends).
struct OddFiles {
    explicit OddFiles(const QTemporaryDir& dir) : fifo(dir.filePath("fifo.ini")), zero(dir.filePath("zero.ini"))
    {
        made = ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link("/dev/zero", zero);
    }
    QString fifo;
    QString zero;
    bool made = false;
};
