#pragma once
// Whether the desktop shows applications dark: the desktop portal's "color-scheme" setting
// (org.freedesktop.appearance; 1 prefers dark) over the session bus. It reads the desktop's
// choice, not this application's own appearance. The value is read once without waiting and
// then follows the portal's SettingChanged signal; until an answer comes, and with no portal,
// it reads light.
//
// Main thread only.
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace moxel {

class PortalAppearance final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearance = "org.freedesktop.appearance";
    static constexpr const char* colorScheme = "color-scheme";

    explicit PortalAppearance(QObject* parent = nullptr);
    bool dark() const { return dark_; }

    // The portal's value (a variant, possibly wrapped in another) read as "prefers dark".
    static bool prefersDark(const QVariant& value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool dark_ = false;
};

}  // namespace moxel
