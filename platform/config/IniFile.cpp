#include "platform/config/IniFile.h"

#include "platform/config/PrivateFiles.h"
#include "platform/text/Windows1252.h"

#include <QStringDecoder>

#include <algorithm>

namespace quendle::config {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString trimTrailingBlanks(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return s.left(e);
}

QString limit(const QString& s, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    return s.size() > bufferSize - 1 ? s.left(bufferSize - 1) : s;
}

// UTF-8 when the bytes carry its byte-order mark or form valid UTF-8 with some non-ASCII
// character (files written on Linux); otherwise Windows-1252, where such sequences hardly occur.
QString decodeText(const QByteArray& bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.mid(3));
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(bytes);
        if (!utf8.hasError())
            return decoded;
    }
    return text::DecodeWindows1252(bytes);
}

} // namespace

IniFile::IniFile(const QString& path)
{
    const FileBytes file = ReadRegularFile(path, kMaxSettingsFileSize);
    if (file.status != FileRead::Read) {
        m_error = file.error;
        return;
    }
    m_exists = true;
    parse(file.bytes);
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    IniFile ini;
    ini.m_exists = true;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(const QByteArray& bytes)
{
    const QString text = decodeText(bytes);
    Section* current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            qsizetype close = line.indexOf(u']');
            QString name = trimBlanks(QStringView(line).mid(1, close < 0 ? -1 : close - 1));
            m_sections.push_back(Section{std::move(name), {}});
            current = &m_sections.back();
            continue;
        }
        if (!current)
            continue;
        qsizetype eq = line.indexOf(u'=');
        Entry entry;
        if (eq < 0) {
            entry.key = line;
        } else {
            entry.key = trimBlanks(QStringView(line).left(eq));
            entry.value = trimBlanks(QStringView(line).mid(eq + 1));
            if (entry.value.size() >= 2) {
                QChar q = entry.value.front();
                if ((q == u'"' || q == u'\'') && entry.value.back() == q)
                    entry.value = entry.value.mid(1, entry.value.size() - 2);
            }
        }
        current->entries.push_back(std::move(entry));
    }
}

QString IniFile::readString(QStringView section, QStringView key, const QString& defaultValue,
                            int bufferSize) const
{
    const QString wantedSection = trimBlanks(section);
    const QString wantedKey = trimBlanks(key);
    for (const Section& s : m_sections) {
        if (s.name.compare(wantedSection, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry& e : s.entries) {
            if (e.key.compare(wantedKey, Qt::CaseInsensitive) == 0)
                return limit(e.value, bufferSize);
        }
        break; // only the first section of that name is searched
    }
    return limit(trimTrailingBlanks(defaultValue), bufferSize);
}

QString ReadProfileString(const QString& path, QStringView section, QStringView key,
                          const QString& defaultValue, int bufferSize)
{
    return IniFile(path).readString(section, key, defaultValue, bufferSize);
}

} // namespace quendle::config
