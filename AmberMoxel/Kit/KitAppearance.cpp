/*
 * Keeps the state that the kit's look is computed from and announces changes to it through
 * `changed`. Reports from the desktop source and the application's own setters meet there: each
 * setter here compares first, then stores and emits, so a repeated value sets nothing in motion.
 * The constructor ties `changed` to applyControlsPalette, which carries a dark look into the
 * windows that exist, while an event filter, installed only as long as the look is dark, catches
 * windows shown later. `paletteSet_` and `paletteLook_` remember what was last applied.
 */
#include "Kit/KitAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <optional>
#include <set>
#include <cstdlib>
#include <string>

#include "Design/Motion.h"
#include "Ghost/GhostTextView.h"
#include "Platform/Preferences.h"
#include "Settings/AppSettings.h"

namespace moxel {

KitAppearance::KitAppearance() {
    const char* tests = std::getenv("MOXEL_UNDER_TESTS");
    // getenv gives null for an unset variable, so the pointer is tested before a string is made of
    // it; only exactly "1" counts.
    underTests_ = tests && std::string(tests) == "1";
    // Slots run in the order they were connected, so the windows' palettes are already renewed
    // when later listeners hear of the change.
    connect(this, &KitAppearance::changed, this, &KitAppearance::applyControlsPalette);
}

namespace {

QColor mixed(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

QPalette KitAppearance::controlsPalette(Palette::Look look, QPalette desktop) {
    auto colour = [&](Palette::Name name) {
        QColor c = Palette::colour(name).resolve(look);
        // Controls paint these as solid fills, so any translucency of the named colour is taken
        // off.
        c.setAlpha(255);
        return c;
    };
    const QColor paper = colour(Palette::Name::paper), paper2 = colour(Palette::Name::paper2);
    const QColor ink = colour(Palette::Name::ink), ink3 = colour(Palette::Name::ink3), ink4 = colour(Palette::Name::ink4);
    // Starting from the desktop's palette keeps every role not set below, such as the highlight.
    QPalette p = desktop;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, paper2);
        p.setColor(group, QPalette::WindowText, off ? ink4 : ink);
        p.setColor(group, QPalette::Base, paper);
        p.setColor(group, QPalette::AlternateBase, paper2);
        p.setColor(group, QPalette::Text, off ? ink4 : ink);
        p.setColor(group, QPalette::Button, paper2);
        p.setColor(group, QPalette::ButtonText, off ? ink4 : ink);
        p.setColor(group, QPalette::ToolTipBase, paper2);
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::PlaceholderText, ink3);
        p.setColor(group, QPalette::BrightText, paper);
        // The bevel shades have no named colours; they are steps from the window's colour towards
        // the ink, so they follow whichever look is resolved.
        p.setColor(group, QPalette::Light, mixed(paper2, ink, 0.16));
        p.setColor(group, QPalette::Midlight, mixed(paper2, ink, 0.10));
        p.setColor(group, QPalette::Mid, mixed(paper2, ink, 0.30));
        p.setColor(group, QPalette::Dark, mixed(paper2, ink, 0.45));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

namespace {

// Sets `palette` on one palette carrier (an item or a popup), or gives the style's back.
void paint(QObject* target, const std::optional<QPalette>& palette) {
    const QMetaObject* meta = target->metaObject();
    const int index = meta->indexOfProperty("palette");
    // An object without a `palette` property is left alone.
    if (index < 0) return;
    const QMetaProperty property = meta->property(index);
    if (!palette) {
        // The mark tells a palette set by this function from one a view set itself: only the
        // former is reset. Writing an invalid QVariant then removes the mark.
        if (target->property("moxelPalette").toBool()) {
            property.reset(target);
            target->setProperty("moxelPalette", QVariant());
        }
        return;
    }
    // The property holds an object with one property per role, so the colours are written into it
    // one by one rather than as a QPalette.
    QObject* colours = property.read(target).value<QObject*>();
    if (!colours) return;
    static const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"window", QPalette::Window}, {"windowText", QPalette::WindowText}, {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase}, {"text", QPalette::Text}, {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText}, {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText}, {"placeholderText", QPalette::PlaceholderText},
        {"brightText", QPalette::BrightText}, {"light", QPalette::Light}, {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid}, {"dark", QPalette::Dark}, {"shadow", QPalette::Shadow},
    };
    for (const auto& [name, role] : roles) colours->setProperty(name, palette->color(QPalette::Active, role));
    if (QObject* disabled = colours->property("disabled").value<QObject*>())
        for (const auto& [name, role] : roles) disabled->setProperty(name, palette->color(QPalette::Disabled, role));
    target->setProperty("moxelPalette", true);
}

// The palette of a window's content, which toolkit controls made later inherit (the file dialog
// as it opens), and of the controls and popups it already holds: those do not follow a later
// change of their parent's palette, so each is given it.
void paintWindow(QQuickWindow* window, const std::optional<QPalette>& palette) {
    // The window is null for a top-level window that is not a Quick window, and such a window is
    // skipped.
    QQuickItem* content = window ? window->contentItem() : nullptr;
    if (!content) return;
    paint(content, palette);
    // An item can be reached twice, as a QObject child and as a visual child; the set makes each
    // visit happen once and ends any cycle.
    std::set<QObject*> seen;
    std::function<void(QObject*)> visit = [&](QObject* object) {
        if (!seen.insert(object).second) return;
        if (object != content && (object->inherits("QQuickPopup") || object->inherits("QQuickControl")))
            paint(object, palette);
        for (QObject* child : object->children()) visit(child);
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems()) visit(child);
        // A popup's items hang from its own item, not from the popup.
        if (object->inherits("QQuickPopup"))
            if (auto* popupItem = object->property("contentItem").value<QQuickItem*>()) visit(popupItem);
    };
    // Both walks are needed to start from the roots: the window's for objects that hang from it
    // directly, the content's for its item tree. Whatever the first has reached, the second skips.
    visit(window);
    visit(content);
}

}  // namespace

bool KitAppearance::eventFilter(QObject* watched, QEvent* event) {
    // A window shown while the look is dark gets the dark palette before it is drawn.
    if (event->type() == QEvent::Show && paletteSet_)
        if (auto* window = qobject_cast<QQuickWindow*>(watched))
            paintWindow(window, controlsPalette(paletteLook_, QGuiApplication::palette()));
    // The event is only observed; it goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

void KitAppearance::applyControlsPalette() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (dark()) {
        // `changed` also fires for matters such as the motion pace, and then nothing needs
        // repainting.
        if (paletteSet_ && paletteLook_ == look()) return;
        // Installed only on the step from light to dark; a switch between two dark looks keeps the
        // filter and just repaints.
        if (!paletteSet_) app->installEventFilter(this);
        paletteLook_ = look();
        paletteSet_ = true;
    } else if (paletteSet_) {
        app->removeEventFilter(this);
        paletteSet_ = false;
    } else {
        return;
    }
    // Left empty when the look has turned light, which makes `paint` give the style's palette
    // back.
    std::optional<QPalette> palette;
    if (paletteSet_) palette = controlsPalette(paletteLook_, QGuiApplication::palette());
    for (QWindow* window : QGuiApplication::topLevelWindows()) paintWindow(qobject_cast<QQuickWindow*>(window), palette);
}

KitAppearance& KitAppearance::shared() {
    static KitAppearance* appearance = new KitAppearance;  // lives with the process, like the engines that bind it
    return *appearance;
}

void KitAppearance::follow(std::unique_ptr<AppearanceSource> source) {
    // The earlier source is stopped before it is replaced, so it no longer reports alongside the
    // new one.
    stop();
    source_ = std::move(source);
    if (!source_) return;
    // Watch before reading: a change between the two is then never lost (the read comes after
    // the subscription, so it sees that change or the report follows it).
    source_->watch([this](const DesktopLook& look) { setDesktop(look); });
    // If a report has already brought the same look, setDesktop finds it equal and emits nothing
    // twice.
    setDesktop(source_->read());
}

void KitAppearance::stop() {
    if (source_) source_->stop();
    source_.reset();
}

void KitAppearance::usePreferences(std::shared_ptr<Preferences> preferences) {
    preferences_ = std::move(preferences);
    if (preferences_) {
        bool on = AppSettings::reduceTransparency(*preferences_);
        if (on != reduceTransparency_) {
            // Stored directly rather than through the setter, which would write the value just
            // read back into the preferences.
            reduceTransparency_ = on;
            emit changed();
        }
    }
}

void KitAppearance::setDesktop(const DesktopLook& look) {
    if (look == desktop_) return;
    // Compared before `desktop_` is overwritten, since the old flag is gone afterwards.
    const bool motionSwitched = look.reduceMotion != desktop_.reduceMotion;
    desktop_ = look;
    // Mirrored before the signal, so a listener that asks `Motion` already gets the new flag.
    Motion::setReduceMotion(look.reduceMotion);
    emit changed();
    if (motionSwitched) {
        // Every own editor's caret blinks or stands still from now on.
        GhostTextView::reduceMotionChanged();
        emit reduceMotionChanged(look.reduceMotion);
    }
}

bool KitAppearance::dark() const {
    // Forcing wins over the choice: with `forcedDark_` set, even choice 1 stays dark. Choice 0
    // falls through to the desktop's scheme.
    if (forcedDark_ || choice_ == 2) return true;
    if (choice_ == 1) return false;
    return systemDark();
}

void KitAppearance::setReduceTransparency(bool on) {
    if (on == reduceTransparency_) return;
    reduceTransparency_ = on;
    // Without preferences the setting still holds, but only in memory.
    if (preferences_) AppSettings::setReduceTransparency(*preferences_, on);
    emit changed();
}

void KitAppearance::setChoice(int choice) {
    if (choice < 0 || choice > 2 || choice == choice_) return;
    choice_ = choice;
    emit changed();
}

void KitAppearance::forceDark() {
    if (forcedDark_) return;
    forcedDark_ = true;
    emit changed();
}

void KitAppearance::setMotionPace(double pace) {
    if (!(pace > 0) || pace == pace_) return;  // a pace of 0, below or not a number would stop time
    pace_ = pace;
    emit changed();
}

}  // namespace moxel
