/*
 * Holds the mascot's fixed tables and the arithmetic that places its pictures. Names are matched
 * exactly, case included, and an unknown mood or place name gives no value, while an unknown
 * status falls back to the ready face. map() and angle() describe one transform between them, so
 * they must change together.
 */
#include "Mascot/MoxelLook.h"

#include <cmath>

namespace moxel {

std::string MoxelNames::mood(MoxelMood mood) {
    switch (mood) {
        case MoxelMood::ready: return "ready";
        case MoxelMood::working: return "working";
        case MoxelMood::done: return "done";
        case MoxelMood::paused: return "paused";
    }
    return "ready";
}

std::optional<MoxelMood> MoxelNames::mood(const std::string& name) {
    // Searches by the names mood() gives, so the two directions cannot differ; a new mood must be
    // added to this list too.
    for (auto m : {MoxelMood::ready, MoxelMood::working, MoxelMood::done, MoxelMood::paused})
        if (mood(m) == name) return m;
    return std::nullopt;
}

std::string MoxelNames::accessory(MoxelAccessory accessory) {
    return accessory == MoxelAccessory::bowTie ? "bow-tie" : "glasses";
}

std::optional<MoxelPlace> MoxelNames::place(const std::string& name) {
    if (name == "home") return MoxelPlace::home;
    if (name == "pageEdge") return MoxelPlace::pageEdge;
    if (name == "tip") return MoxelPlace::tip;
    if (name == "menuBar") return MoxelPlace::menuBar;
    if (name == "wizard") return MoxelPlace::wizard;
    return std::nullopt;
}

MoxelLook MoxelLook::of(const AppIconPick& pick, const std::vector<MoxelAccessory>& worn) {
    // A character keeps the accessories worn now. The membership looks below ignore `worn`, as the
    // family alone decides them.
    if (pick.female || pick.collection != AppIconPick::Collection::membership) return {pick.id, worn};
    if (pick.family == "Premium") return {std::nullopt, {MoxelAccessory::bowTie}};
    if (pick.family == "Teams") return {std::nullopt, {MoxelAccessory::glasses}};
    if (pick.family == "Enterprise") return {std::nullopt, {MoxelAccessory::bowTie, MoxelAccessory::glasses}};
    // Any other membership family shows the plain key with nothing on.
    return {std::nullopt, {}};
}

MoxelStatusFace MoxelStatusFace::of(const std::string& status) {
    // The last value stops typing from closing the eyes while the mascot is working or taking a
    // break.
    if (status == "loading" || status == "downloading") return {MoxelMood::working, "getting ready", true};
    if (status == "noModel" || status == "paused") return {MoxelMood::paused, "taking a break", false};
    return {};
}

double MoxelGeometry::placeWidth(MoxelPlace place) {
    switch (place) {
        case MoxelPlace::home: return 168;
        case MoxelPlace::pageEdge: return 70;
        case MoxelPlace::tip: return 44;
        case MoxelPlace::menuBar: return 42;
        case MoxelPlace::wizard: return 60;
    }
    return 60;
}

QPointF MoxelGeometry::map(MoxelMood mood, QPointF point) {
    QPointF p(point.x() * scale, point.y() * scale - 5);
    if (mood != MoxelMood::working) return p;
    // The tilt turns about (256, 213.9) and moves that point to (265.75, 217.4). The canvas centre
    // (512, 512) becomes (256, 251) in the other moods and about (261.2, 254.2) when working.
    const double x = p.x() - 256, y = p.y() - 213.9;
    const double c = std::cos(workingTilt), s = std::sin(workingTilt);
    return {x * c - y * s + 265.75, x * s + y * c + 217.4};
}

double MoxelGeometry::angle(MoxelMood mood) { return mood == MoxelMood::working ? workingTilt : 0; }

int MoxelGeometry::sizeStep(double pixels) {
    // Written as a negation so that a NaN also gets 128. Above 512 the answer stays 512, so larger
    // sizes are scaled up.
    if (!(pixels > 128)) return 128;
    if (pixels <= 256) return 256;
    return 512;
}

}  // namespace moxel
