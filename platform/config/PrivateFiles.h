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

} // namespace quendle::config
