#include "platform/config/UserSettings.h"

#include "platform/config/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace quendle::config {

namespace {
QString settingKey(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

std::shared_ptr<UserSettings>& current()
{
    static std::shared_ptr<UserSettings> settings;
    return settings;
}
} // namespace

namespace {
QString orQuendle(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("Quendle") : s;
}
} // namespace

namespace {
// QSettings reads its files as soon as it is made, whatever they are: a FIFO would block for
// good, a link to /dev/zero never end. Why the first of the files is unusable, or empty.
QString storeProblem(const QStringList& files)
{
    for (const QString& f : files) {
        const FileBytes r = ReadRegularFile(f, kMaxSettingsFileSize);
        if (r.status != FileRead::Read && r.status != FileRead::Missing)
            return QDir::toNativeSeparators(f) + QStringLiteral(": ") + r.error;
    }
    return {};
}
} // namespace

UserSettings::UserSettings()
{
    const QString organization = orQuendle(QCoreApplication::organizationName());
    const QString application = orQuendle(QCoreApplication::applicationName());
    // The user's files QSettings reads on this platform: the application's and the organisation's.
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    m_error = storeProblem({config.filePath(organization + u'/' + application + QStringLiteral(".conf")),
                            config.filePath(organization + QStringLiteral(".conf"))});
    if (m_error.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization, application);
}

UserSettings::UserSettings(const QString& filePath)
{
    m_error = storeProblem({filePath});
    if (m_error.isEmpty())
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

UserSettings::~UserSettings() = default;

QString UserSettings::GetSetting(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (!m_settings)
        return defaultValue;
    const QVariant v = m_settings->value(settingKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void UserSettings::SaveSetting(const QString& section, const QString& key, const QString& value)
{
    if (!m_settings)
        return;
    m_settings->setValue(settingKey(section, key), value);
}

void UserSettings::DeleteSetting(const QString& section, const QString& key)
{
    if (!m_settings)
        return;
    m_settings->remove(settingKey(section, key));
}

bool UserSettings::sync()
{
    if (!m_settings)
        return false;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

UserSettings& userSettings()
{
    auto& s = current();
    if (!s)
        s = std::make_shared<UserSettings>();
    return *s;
}

void setUserSettings(std::shared_ptr<UserSettings> settings)
{
    current() = std::move(settings);
}

} // namespace quendle::config
