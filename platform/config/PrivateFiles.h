#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace quendle::config {

// The registry's folders and files hold patient data and password hashes: only their owner may
// read them.
inline constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Settings files are small; anything bigger is refused rather than read into memory.
inline constexpr qint64 kMaxSettingsFileSize = qint64(1) << 20;

enum class FileRead { Read, Missing, NotRegular, TooLarge, Unreadable };

struct FileBytes {
    FileRead status = FileRead::Missing;
    QByteArray bytes;
    QString error; // why the file was not read (empty when read or missing)
};

// Reads a regular file of at most maxBytes. A FIFO, a device or a link to one is refused
// without being read (a FIFO would block, a device never end).
FileBytes ReadRegularFile(const QString& path, qint64 maxBytes);

// Makes the folder and its missing parents, each new one 0700. The folders made are appended to
// made, outermost first. False (and why, in error) on failure.
bool MakePrivatePath(const QString& path, QStringList* made = nullptr, QString* error = nullptr);

// Makes a new, empty file 0600; fails when the path exists already.
bool CreatePrivateFile(const QString& path, QString* error = nullptr);

// Every file the program writes holds, or may hold, patient data: only its owner may read it,
// wherever the user puts it. The modes are set as far as the file system keeps them (a FAT stick
// keeps none), and a file that cannot be made private is still written.

// Opens file, a QFile or a QSaveFile, for writing: a file it makes is 0600 from the start (a
// QSaveFile's temporary file too), and a file it writes into or replaces becomes 0600. On
// failure the file's errorString() says why.
bool OpenPrivateFile(QFileDevice& file, QIODevice::OpenMode mode);

// For a writer that opens the file by its name (a printer printing to a PDF file, a PDF writer):
// makes the file empty and 0600 when missing, 0600 when present. The writer reports its own
// failure to open it.
void PreparePrivateFile(const QString& path);

} // namespace quendle::config
