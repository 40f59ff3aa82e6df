#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace quendle::config {

// A read-only INI file with the rules of the Windows profile reader:
// - section and key names are matched without regard to letter case; the first match wins;
// - blanks around names and values are dropped, and one pair of matching quotes
//   (' or ") around a value is removed;
// - a value is otherwise kept verbatim: no comma, backslash or percent processing;
// - lines starting with ';' are comments; a line without '=' is a key with an empty value;
// - a missing file, section or key gives the default, whose trailing blanks are dropped;
// - the result is cut to bufferSize - 1 characters, as a fixed buffer of that size holds.
// The file is read as Windows-1252 text, or as UTF-8 when it starts with the UTF-8 byte-order
// mark or is valid UTF-8 with non-ASCII characters (as files written on Linux are).
class IniFile {
public:
    // The buffer size the program's own reads use.
    static constexpr int kDefaultBufferSize = 255;

    IniFile() = default;
    // Reads the file now; a missing or unreadable file behaves as an empty one. Only a regular
    // file of at most kMaxSettingsFileSize bytes is read (a FIFO or a device is never opened).
    explicit IniFile(const QString& path);

    static IniFile fromBytes(const QByteArray& bytes);

    bool exists() const { return m_exists; }
    // Why an existing file was not read (not a regular file, too large, no access); empty when
    // it was read or is missing.
    const QString& error() const { return m_error; }

    QString readString(QStringView section, QStringView key, const QString& defaultValue = {},
                       int bufferSize = kDefaultBufferSize) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    void parse(const QByteArray& bytes);

    std::vector<Section> m_sections;
    bool m_exists = false;
    QString m_error;
};

// One read of one key from the file at path, the way the program's start-up reads its keys.
QString ReadProfileString(const QString& path, QStringView section, QStringView key,
                          const QString& defaultValue = {}, int bufferSize = IniFile::kDefaultBufferSize);

} // namespace quendle::config
