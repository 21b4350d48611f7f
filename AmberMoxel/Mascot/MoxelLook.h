#pragma once
// What the mascot shows: its moods, the places pages stand it in, what the plain key can wear,
// the look a picked icon gives it, and the geometry of its pictures. The key picture is a
// 512-unit canvas with the key cap at (56, 84, 400, 348); characters and accessories are drawn
// on a 1024-unit canvas mapped onto it by T (half scale, 5 units up; for the working mood also
// tilted 7.02° clockwise like the working key). Plain values; any thread.
#include <QPointF>
#include <optional>
#include <string>
#include <vector>

#include "AppIcon/AppIconPick.h"

namespace moxel {

enum class MoxelMood { ready, working, done, paused };
enum class MoxelAccessory { bowTie, glasses };
enum class MoxelPlace { home, pageEdge, tip, menuBar, wizard };

namespace MoxelNames {
std::string mood(MoxelMood mood);  // "ready", …: also the name of its picture
std::optional<MoxelMood> mood(const std::string& name);
std::string accessory(MoxelAccessory accessory);  // "bow-tie", "glasses"
std::optional<MoxelPlace> place(const std::string& name);
}  // namespace MoxelNames

// The look a pick gives the mascot: a character picture (a woman's pick, or any pick beyond the
// membership collection), or the plain key dressed by its membership family.
struct MoxelLook {
    std::optional<std::string> character;
    std::vector<MoxelAccessory> accessories;

    // `worn`: the accessories worn now, kept under a character.
    static MoxelLook of(const AppIconPick& pick, const std::vector<MoxelAccessory>& worn = {});
    bool operator==(const MoxelLook&) const = default;
};

// How a page's mascot shows the program's readiness (the app model's status by its raw name):
// its mood, the word after "Moxel, " in its label, and whether typing may close its eyes. An
// unknown name shows as ready.
struct MoxelStatusFace {
    MoxelMood mood = MoxelMood::ready;
    std::string word = "ready";
    bool eyesMayClose = true;

    static MoxelStatusFace of(const std::string& status);
    std::string label() const { return "Moxel, " + word; }
    bool operator==(const MoxelStatusFace&) const = default;
};

namespace MoxelGeometry {

constexpr double keyWidth = 400, keyHeight = 348;
// The pivot as a unit point of the key rectangle: the canvas centre.
constexpr double pivotX = 0.5, pivotY = (256.0 - 84.0) / 348.0;
constexpr double workingTilt = 0.12252211349000193;  // radians, clockwise on screen

// The figure's width at a place (home 168, page edge 70, tip 44, menu bar 42, wizard 60).
double placeWidth(MoxelPlace place);
// A mark's width for its height.
inline double markWidth(double height) { return height * keyWidth / keyHeight; }

// T for a mood: a point of the 1024 canvas in key-canvas units.
QPointF map(MoxelMood mood, QPointF point);
// T's scale (0.5) and angle (0 or the working tilt, radians).
constexpr double scale = 0.5;
double angle(MoxelMood mood);

// The file size step of a picture for the wanted pixels: 128, 256 or 512.
int sizeStep(double pixels);

}  // namespace MoxelGeometry

}  // namespace moxel
