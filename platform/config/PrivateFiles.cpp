#include "platform/config/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendle::config {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString sizeText(qint64 bytes)
{
    return bytes >= (qint64(1) << 20) ? QStringLiteral("%1 MB").arg(bytes >> 20) : QStringLiteral("%1 bytes").arg(bytes);
}

FileBytes failed(FileRead status, QString error)
{
    FileBytes r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

} // namespace

FileBytes ReadRegularFile(const QString& path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before {};
    if (::stat(native.constData(), &before) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return {};
        return failed(FileRead::Unreadable, systemError(e));
    }
    // Checked before opening: opening a device can have effects of its own.
    if (!S_ISREG(before.st_mode))
        return failed(FileRead::NotRegular, QStringLiteral("not a regular file"));
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(FileRead::Unreadable, systemError(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return failed(FileRead::Unreadable, systemError(errno));
    // The path may have been swapped between the two looks.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return failed(FileRead::NotRegular, QStringLiteral("not a regular file"));
    const QString tooLarge = QStringLiteral("larger than %1").arg(sizeText(maxBytes));
    if (opened.st_size > maxBytes)
        return failed(FileRead::TooLarge, tooLarge);

    FileBytes r;
    r.bytes.resize(qsizetype(opened.st_size) + 1);
    qint64 total = 0;
    for (;;) {
        if (total == r.bytes.size()) {
            if (total > maxBytes)
                return failed(FileRead::TooLarge, tooLarge); // grew while read
            r.bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, total * 2 + 1)));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + total, size_t(r.bytes.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(FileRead::Unreadable, systemError(errno));
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        return failed(FileRead::TooLarge, tooLarge);
    r.bytes.truncate(qsizetype(total));
    r.status = FileRead::Read;
    return r;
}

bool MakePrivatePath(const QString& path, QStringList* made, QString* error)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The missing folders, innermost first.
    QStringList missing;
    for (QString p = target; !QFileInfo(p).isDir(); p = QFileInfo(p).path()) {
        if (QFileInfo(p).path() == p)
            break; // the root
        missing.prepend(p);
    }
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
            if (made)
                made->append(folder);
            continue;
        }
        const int e = errno;
        if (e == EEXIST && QFileInfo(folder).isDir())
            continue; // made by someone else meanwhile: not ours
        if (error) {
            const QString where = folder == target ? QString() : QDir::toNativeSeparators(folder) + QStringLiteral(": ");
            *error = QStringLiteral("Could not create the folder %1: %2")
                         .arg(QDir::toNativeSeparators(target),
                              e == EEXIST ? QDir::toNativeSeparators(folder) + QStringLiteral(" is not a folder")
                                          : where + systemError(e));
        }
        return false;
    }
    return true;
}

bool CreatePrivateFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool OpenPrivateFile(QFileDevice& file, QIODevice::OpenMode mode)
{
    const QString path = file.fileName();
    if (auto* save = qobject_cast<QSaveFile*>(&file)) {
        // QSaveFile gives its temporary file the mode of the file it replaces, or the umask's
        // when there is none yet: a private stand-in, there only while the temporary file is
        // made, keeps it private from the start.
        const QFileInfo target(path);
        const bool standIn = !target.exists() && CreatePrivateFile(path);
        if (!standIn && target.isFile())
            QFile::setPermissions(path, kPrivateFilePermissions);
        const bool opened = save->open(mode);
        if (standIn)
            QFile::remove(path);
        if (opened)
            save->setPermissions(kPrivateFilePermissions);
        return opened;
    }
    auto* plain = qobject_cast<QFile*>(&file);
    if (!plain || !plain->open(mode, kPrivateFilePermissions))
        return false;
    if (QFileInfo(path).isFile()) // one that was there already; a device keeps its mode
        plain->setPermissions(kPrivateFilePermissions);
    return true;
}

void PreparePrivateFile(const QString& path)
{
    const QFileInfo target(path);
    if (!target.exists())
        CreatePrivateFile(path);
    else if (target.isFile())
        QFile::setPermissions(path, kPrivateFilePermissions);
}

} // namespace quendle::config
