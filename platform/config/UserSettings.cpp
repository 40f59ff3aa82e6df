#include "platform/config/UserSettings.h"

#include <QCoreApplication>
#include <QSettings>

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

UserSettings::UserSettings()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             orQuendle(QCoreApplication::organizationName()),
                                             orQuendle(QCoreApplication::applicationName())))
{
}

UserSettings::UserSettings(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserSettings::~UserSettings() = default;

QString UserSettings::GetSetting(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QVariant v = m_settings->value(settingKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void UserSettings::SaveSetting(const QString& section, const QString& key, const QString& value)
{
    m_settings->setValue(settingKey(section, key), value);
}

void UserSettings::DeleteSetting(const QString& section, const QString& key)
{
    m_settings->remove(settingKey(section, key));
}

bool UserSettings::sync()
{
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
