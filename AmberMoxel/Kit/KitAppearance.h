#pragma once
// The one appearance every kit piece draws in (the QML singleton `Appearance`): dark or light
// from the application's choice (the system's, light, dark, or dark forced for this run) over
// the desktop's colour scheme; high contrast and reduced motion from the desktop; reduced
// transparency is the application's own setting ("reduceTransparency"), and forms are opaque
// as well where no compositor blends. `look` is the palette's look; `motionPace` slows every
// view motion (2: half speed). Main thread; the Reduce Motion flag is mirrored into `Motion`.
// While the look is dark every window's content carries the kit's dark palette, so the
// toolkit's own controls (menus, the file dialog) are dark inside a dark window too; light gives
// the style's own back.
#include <QObject>
#include <QPalette>
#include <memory>

#include "Design/Palette.h"
#include "Kit/AppearanceSource.h"

namespace moxel {

class Preferences;

class KitAppearance final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY changed)
    Q_PROPERTY(bool opaque READ opaque NOTIFY changed)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY changed)
    Q_PROPERTY(double motionPace READ motionPace WRITE setMotionPace NOTIFY changed)
    Q_PROPERTY(bool underTests READ underTests CONSTANT)
public:

    // The process-wide one, made on first use on the main thread.
    static KitAppearance& shared();

    // Follows `source` from now on (replacing any earlier one); nothing: the desktop stays as last read.
    void follow(std::unique_ptr<AppearanceSource> source);
    void stop();
    // Reads and keeps the reduced-transparency setting in `preferences`.
    void usePreferences(std::shared_ptr<Preferences> preferences);
    // Sets the desktop's look directly (tests, and the source's reports).
    void setDesktop(const DesktopLook& look);
    DesktopLook desktop() const { return desktop_; }

    bool dark() const;
    bool systemDark() const { return desktop_.dark.value_or(false); }
    bool highContrast() const { return desktop_.highContrast; }
    bool reduceMotion() const { return desktop_.reduceMotion; }
    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool on);
    bool opaque() const { return reduceTransparency_ || !desktop_.compositing; }
    // 0 the system's, 1 light, 2 dark.
    int choice() const { return choice_; }
    void setChoice(int choice);
    void forceDark();
    double motionPace() const { return pace_; }
    void setMotionPace(double pace);
    bool underTests() const { return underTests_; }
    void setUnderTests(bool on) { underTests_ = on; }

    Palette::Look look() const { return Palette::lookFor(dark(), highContrast()); }
    // The toolkit controls' palette in `look`, over `desktop` (the desktop's highlight is kept).
    static QPalette controlsPalette(Palette::Look look, QPalette desktop);
    // The look for drawing over other applications: the desktop's, or forced dark or light.
    Palette::Look systemLook(std::optional<bool> dark) const {
        return Palette::lookFor(dark.value_or(systemDark()), highContrast());
    }

signals:
    void changed();
    // The desktop's Reduce Motion was switched (after `changed`): for views that run their own
    // clocks, as a caret's blink, rather than a bound motion.
    void reduceMotionChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KitAppearance();
    void applyControlsPalette();
    bool paletteSet_ = false;
    Palette::Look paletteLook_ = Palette::Look::light;
    std::unique_ptr<AppearanceSource> source_;
    std::shared_ptr<Preferences> preferences_;
    DesktopLook desktop_;
    bool reduceTransparency_ = false;
    int choice_ = 0;
    bool forcedDark_ = false;
    double pace_ = 1;
    bool underTests_ = false;
};

}  // namespace moxel
