#include "Kit/KitAppearance.h"

#include <cstdlib>
#include <string>

#include "Design/Motion.h"
#include "Platform/Preferences.h"

namespace moxel {

KitAppearance::KitAppearance() {
    const char* tests = std::getenv("MOXEL_UNDER_TESTS");
    underTests_ = tests && std::string(tests) == "1";
}

KitAppearance& KitAppearance::shared() {
    static KitAppearance* appearance = new KitAppearance;  // lives with the process, like the engines that bind it
    return *appearance;
}

void KitAppearance::follow(std::unique_ptr<AppearanceSource> source) {
    stop();
    source_ = std::move(source);
    if (!source_) return;
    // Watch before reading: a change between the two is then never lost (the read comes after
    // the subscription, so it sees that change or the report follows it).
    source_->watch([this](const DesktopLook& look) { setDesktop(look); });
    setDesktop(source_->read());
}

void KitAppearance::stop() {
    if (source_) source_->stop();
    source_.reset();
}

void KitAppearance::usePreferences(std::shared_ptr<Preferences> preferences) {
    preferences_ = std::move(preferences);
    if (preferences_) {
        bool on = preferences_->boolValue(reduceTransparencyKey);
        if (on != reduceTransparency_) {
            reduceTransparency_ = on;
            emit changed();
        }
    }
}

void KitAppearance::setDesktop(const DesktopLook& look) {
    if (look == desktop_) return;
    desktop_ = look;
    Motion::setReduceMotion(look.reduceMotion);
    emit changed();
}

bool KitAppearance::dark() const {
    if (forcedDark_ || choice_ == 2) return true;
    if (choice_ == 1) return false;
    return systemDark();
}

void KitAppearance::setReduceTransparency(bool on) {
    if (on == reduceTransparency_) return;
    reduceTransparency_ = on;
    if (preferences_) preferences_->set(PreferenceValue(on), reduceTransparencyKey);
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
