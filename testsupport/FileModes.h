#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Modes of the files a test makes the program write.
namespace quendle::testsupport {

// The permission bits of the file (0 when it is missing).
inline mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The usual umask (022) for the guard's life, under which a file made without care is 0644.
class UsualUmask {
public:
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace quendle::testsupport
