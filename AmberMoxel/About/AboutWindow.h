#pragma once
// The About window: the mascot over the product name and the version line, links to the
// website and support, the maker line, links to the community, the terms and the legal notices,
// and the copyright line. A small fixed window, made on the first open and kept (closing hides
// it); the build facts are read once. The legal notices window it opens is its own. Main thread
// only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>

#include "About/AboutInfo.h"

class QQmlApplicationEngine;
class QWindow;

namespace moxel {

class AppIconChoice;
class LicencesWindow;

class AboutWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString titleLabel READ titleLabel CONSTANT)
    Q_PROPERTY(QString buildLine READ buildLine CONSTANT)
    Q_PROPERTY(bool showsBuildLine READ showsBuildLine CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)
    Q_PROPERTY(bool notices READ notices CONSTANT)
    Q_PROPERTY(QString maker READ maker CONSTANT)
    Q_PROPERTY(QUrl makerMark READ makerMark CONSTANT)
    Q_PROPERTY(QUrl makerWordmark READ makerWordmark CONSTANT)
    Q_PROPERTY(QString companyAddress READ companyAddress CONSTANT)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString wearing READ wearing NOTIFY wearingChanged)

public:
    static constexpr int width = 340, height = 420;
    static constexpr int copiedMilliseconds = 1500;
    static constexpr const char* makerFolder = "maker";

    // `development` shows the copyable build line (the shell's window passes false).
    AboutWindow(AboutInfo info, std::optional<std::filesystem::path> resources, bool development = false,
                QObject* parent = nullptr);
    ~AboutWindow() override;

    // Shows the window (made on first use), in front, with no control focused.
    void open();
    QWindow* window() const { return window_; }
    LicencesWindow& licences();
    const AboutInfo& info() const { return info_; }

    QString versionLine() const;
    // "Amber Moxel, " and the version line with each " · " read as ", ".
    QString titleLabel() const;
    QString buildLine() const;
    bool showsBuildLine() const;
    QString copyright() const;
    // The acknowledgements file is shipped: the "Licences" link shows.
    bool notices() const;
    QString maker() const { return QString::fromUtf8(AboutInfo::maker); }
    // The maker's pictures among the resources, or empty (the maker's name shows instead).
    QUrl makerMark() const;
    QUrl makerWordmark() const;
    QString companyAddress() const { return AboutLinks::company().toString(); }
    bool copied() const { return copied_; }
    // The mascot wears the picked icon's look (the standard look without a choice).
    void wearIcon(AppIconChoice* choice);
    QString wearing() const;

    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void contactSupport();
    Q_INVOKABLE void openCompany();
    Q_INVOKABLE void openCommunity();
    Q_INVOKABLE void openTerms();
    // The legal notices window at the acknowledgements.
    Q_INVOKABLE void openLicences();
    // The summary on the clipboard, and "Copied" for 1.5 s.
    Q_INVOKABLE void copyBuildDetails();

signals:
    void copiedChanged();
    void wearingChanged();

private:
    QUrl makerImage(const char* name) const;

    AboutInfo info_;
    std::optional<std::filesystem::path> resources_;
    bool development_ = false;
    bool copied_ = false;
    std::unique_ptr<LicencesWindow> licences_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QWindow* window_ = nullptr;
    QPointer<AppIconChoice> choice_;
};

}  // namespace moxel
