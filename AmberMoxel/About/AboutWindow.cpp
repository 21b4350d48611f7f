/*
 * Backs a QML window that is built on the first open() and then only shown again. The QML reaches
 * this object as the context property "about", reads its texts and pictures from there and calls
 * its methods for links, the clipboard and the licences. The facts and the resource folder are
 * fixed at construction; what changes later is the copied flag and the icon choice, each with its
 * own signal. The licences window is also made on demand and belongs to this object.
 */
#include "About/AboutWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQmlContext>
#include <QTimer>
#include <QWindow>

#include "About/LicencesWindow.h"
#include "AppIcon/AppIconChoice.h"
#include "Kit/Links.h"
#include "Kit/WindowPlacement.h"
#include "Mascot/MoxelPictures.h"

namespace moxel {

namespace {

// The maker's wordmark as a template picture: its shape (alpha) in the colour asked for, so it
// takes the line's ink, and copper under the pointer. "image://maker/wordmark/<rrggbb>"; the
// picture is read once.
class MakerWordmarkProvider final : public QQuickImageProvider {
public:
    explicit MakerWordmarkProvider(QString file) : QQuickImageProvider(QQuickImageProvider::Image), file_(std::move(file)) {}

    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        if (!loaded_) {
            // Set before the read, so a picture that can't be loaded is tried once and not at each
            // request.
            loaded_ = true;
            shape_ = QImage(file_).convertToFormat(QImage::Format_ARGB32);
        }
        const QString name = id.section('/', 0, 0);
        // The id is the part after the provider's name: "wordmark/b87333" gives the name
        // "wordmark" and the colour #b87333.
        const QColor colour(QLatin1Char('#') + id.section('/', 1, 1));
        if (name != QLatin1String("wordmark") || shape_.isNull() || !colour.isValid()) return {};
        QImage tinted(shape_.size(), QImage::Format_ARGB32);
        // Only the alpha of the source counts; its own colours are dropped. With an opaque colour
        // a half-covered edge pixel of alpha 128 keeps 128 * 255 / 255 = 128, so edges stay
        // smooth.
        for (int y = 0; y < shape_.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(shape_.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(tinted.scanLine(y));
            for (int x = 0; x < shape_.width(); ++x)
                to[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(from[x]) * colour.alpha() / 255);
        }
        // Qt expects the picture's original size here, even when a scaled copy is returned.
        if (size) *size = tinted.size();
        if (requested.isValid() && !requested.isEmpty())
            return tinted.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return tinted;
    }

private:
    const QString file_;
    bool loaded_ = false;
    QImage shape_;
};

}  // namespace

AboutWindow::AboutWindow(AboutInfo info, std::optional<std::filesystem::path> resources, bool development,
                         QObject* parent)
    : QObject(parent), info_(std::move(info)), resources_(std::move(resources)), development_(development) {}

AboutWindow::~AboutWindow() {
    // The engine goes first, while this object is still whole, because its QML has bindings to
    // "about". The licences window follows once nothing on screen can ask for it.
    engine_.reset();
    licences_.reset();
}

QString AboutWindow::versionLine() const { return QString::fromStdString(info_.versionLine()); }

QString AboutWindow::titleLabel() const {
    // For "Version 1.4 (212) · Staging" this gives "Amber Moxel, Version 1.4 (212), Staging".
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
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing.
    return resources_ && std::filesystem::is_regular_file(*resources_ / "THIRD-PARTY-NOTICES.md", error);
}

QUrl AboutWindow::makerImage(const char* name) const {
    if (!resources_) return {};
    const auto path = *resources_ / makerFolder / (std::string(name) + ".png");
    std::error_code error;
    // The file is checked first, so a URL that isn't empty names a picture that was there when
    // asked.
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
        // The types, the context property and the image provider must all be in place before
        // load(), since the QML is evaluated during that call.
        Mascot::registerTypes();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->rootContext()->setContextProperty("about", this);
        // The engine takes ownership of the provider, so it is not deleted here. Without a
        // wordmark file there is no provider to ask.
        if (const QUrl wordmark = makerWordmark(); wordmark.isValid())
            engine_->addImageProvider(QStringLiteral("maker"), new MakerWordmarkProvider(wordmark.toLocalFile()));
        engine_->load(QUrl(QStringLiteral("qrc:/ambermoxel/About/qml/AboutWindow.qml")));
        const auto roots = engine_->rootObjects();
        // A failed load leaves no root object. The window is then null and the engine stays, so
        // later calls stop at the check below without loading again.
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
        // Several presses leave several timers; those that fire after the flag is cleared leave
        // here, so the signal goes out only on a change.
        if (!copied_) return;
        copied_ = false;
        emit copiedChanged();
    });
}

void AboutWindow::wearIcon(AppIconChoice* choice) {
    // Drops the connections from the previous choice, so that it no longer triggers updates here
    // and a repeated call with the same choice doesn't connect twice.
    if (choice_) disconnect(choice_, nullptr, this, nullptr);
    choice_ = choice;
    if (choice_) connect(choice_, &AppIconChoice::pickedChanged, this, &AboutWindow::wearingChanged);
    emit wearingChanged();
}

QString AboutWindow::wearing() const {
    // The pointer is a QPointer and turns null when the choice is destroyed, so the standard look
    // also covers that case.
    return choice_ ? choice_->wearingId() : QString::fromStdString(AppIconPick::standard().id);
}

}  // namespace moxel
