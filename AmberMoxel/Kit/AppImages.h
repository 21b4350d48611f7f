#pragma once
// The icon of an installed application by its desktop entry id ("org.example.Editor"): the
// entry's Icon from the icon theme (or its file), else the "macwindow" symbol; this
// application's own id gives its standard icon. Icons are kept for a minute per id (the cache is
// emptied whole when it holds more than 400), so an application installed, moved or removed
// shows its new icon within a minute. `image` may be called from any thread: the lock is never
// held while an icon is looked up. `AppIcon` draws one in a view.
#include <QImage>
#include <QQuickPaintedItem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace moxel {

class AppImages {
public:
    static AppImages& shared();
    // `side` in pixels; the own application's id is read from `ownIdentifier`.
    QImage image(const std::string& identifier, int side = 64);
    size_t kept() const;

    // Seconds since an arbitrary start (uptime); tests move it by hand.
    std::function<double()> now;
    std::string ownIdentifier = "ambermoxel";
    std::function<QImage(const std::string& identifier, int side)> lookUp;  // the desktop's icon

    static QImage fromDesktop(const std::string& identifier, int side);
    // Whether this computer has a desktop entry of that id (an installed application).
    static bool installed(const std::string& identifier);

private:
    AppImages();
    struct Kept {
        QImage image;
        double at;
    };
    mutable std::mutex lock_;
    std::map<std::string, Kept> kept_;
};

class AppIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY changed)
    // Drawn without colour (its greys at their own lightness), as an application not yet reached.
    Q_PROPERTY(bool greyed READ greyed WRITE setGreyed NOTIFY changed)
public:
    explicit AppIcon(QQuickItem* parent = nullptr);
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& id);
    bool greyed() const { return greyed_; }
    void setGreyed(bool greyed);
    // The image without colour, its transparency kept.
    static QImage withoutColour(const QImage& image);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString identifier_;
    bool greyed_ = false;
};

}  // namespace moxel
