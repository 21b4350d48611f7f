#include "About/AboutWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <QWindow>

#include "About/LicencesWindow.h"
#include "AppIcon/AppIconChoice.h"
#include "Kit/Links.h"
#include "Kit/WindowPlacement.h"
#include "Mascot/MoxelPictures.h"

namespace moxel {

AboutWindow::AboutWindow(AboutInfo info, std::optional<std::filesystem::path> resources, bool development,
                         QObject* parent)
    : QObject(parent), info_(std::move(info)), resources_(std::move(resources)), development_(development) {}

AboutWindow::~AboutWindow() {
    engine_.reset();
    licences_.reset();
}

QString AboutWindow::versionLine() const { return QString::fromStdString(info_.versionLine()); }

QString AboutWindow::titleLabel() const {
    return QStringLiteral("Amber Moxel, ") + versionLine().replace(QStringLiteral(" \u00b7 "), QStringLiteral(", "));
}

QString AboutWindow::buildLine() const {
    auto line = info_.buildLine();
    return line ? QString::fromStdString(*line) : QString();
}

bool AboutWindow::showsBuildLine() const { return development_ && info_.buildLine().has_value(); }

QString AboutWindow::copyright() const { return QString::fromStdString(info_.copyright()); }

bool AboutWindow::notices() const {
    std::error_code error;
    return resources_ && std::filesystem::is_regular_file(*resources_ / "THIRD-PARTY-NOTICES.md", error);
}

QUrl AboutWindow::makerImage(const char* name) const {
    if (!resources_) return {};
    const auto path = *resources_ / makerFolder / (std::string(name) + ".png");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

QUrl AboutWindow::makerMark() const { return makerImage("mark"); }

QUrl AboutWindow::makerWordmark() const { return makerImage("wordmark"); }

LicencesWindow& AboutWindow::licences() {
    if (!licences_) licences_ = std::make_unique<LicencesWindow>(resources_);
    return *licences_;
}

void AboutWindow::open() {
    if (!engine_) {
        Mascot::registerTypes();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->rootContext()->setContextProperty("about", this);
        engine_->load(QUrl(QStringLiteral("qrc:/ambermoxel/About/qml/AboutWindow.qml")));
        const auto roots = engine_->rootObjects();
        window_ = roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
        placeCentred(window_, QSize(width, height));
    }
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void AboutWindow::openWebsite() { Links::open(AboutLinks::website()); }

void AboutWindow::contactSupport() { Links::open(AboutLinks::support(info_, AboutLinks::systemName())); }

void AboutWindow::openCompany() { Links::open(AboutLinks::company()); }

void AboutWindow::openCommunity() { Links::open(AboutLinks::community()); }

void AboutWindow::openTerms() { Links::open(AboutLinks::terms()); }

void AboutWindow::openLicences() { licences().open(LicenceDocument::notices); }

void AboutWindow::copyBuildDetails() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(info_.summary()));
    }
    if (!copied_) {
        copied_ = true;
        emit copiedChanged();
    }
    // Each press ends "Copied" 1.5 s after it; the first one to fire ends it.
    QTimer::singleShot(copiedMilliseconds, this, [this] {
        if (!copied_) return;
        copied_ = false;
        emit copiedChanged();
    });
}

void AboutWindow::wearIcon(AppIconChoice* choice) {
    if (choice_) disconnect(choice_, nullptr, this, nullptr);
    choice_ = choice;
    if (choice_) connect(choice_, &AppIconChoice::pickedChanged, this, &AboutWindow::wearingChanged);
    emit wearingChanged();
}

QString AboutWindow::wearing() const {
    return choice_ ? choice_->wearingId() : QString::fromStdString(AppIconPick::standard().id);
}

}  // namespace moxel
