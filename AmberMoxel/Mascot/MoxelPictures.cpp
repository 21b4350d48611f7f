/*
 * Gives QML the mascot's pictures, looks, positions and reaction frames as plain strings, numbers
 * and maps. Most calls turn a name into a typed value, ask MoxelLook or MoxelReaction for the
 * answer and pack it for QML. Apart from the replaceable clock there is no state, so the calls can
 * come in any order. registerTypes() has to run before a view imports the module.
 */
#include "Mascot/MoxelPictures.h"

#include <QQmlEngine>
#include <cmath>
#include <numbers>

#include "AppIcon/AppIconPane.h"
#include "AppIcon/TilePreview.h"
#include "Mascot/MoxelLook.h"
#include "MoxelReaction.h"
#include "Platform/Clock.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"

namespace moxel {

namespace {

std::optional<MoxelReaction> reaction(const QString& kind) {
    if (kind == QLatin1String("expanded")) return MoxelReaction(MoxelReaction::expanded);
    if (kind == QLatin1String("refused")) return MoxelReaction(MoxelReaction::refused);
    if (kind == QLatin1String("tookWord")) return MoxelReaction(MoxelReaction::tookWord);
    if (kind == QLatin1String("tookAll")) return MoxelReaction(MoxelReaction::tookAll);
    return std::nullopt;
}

}  // namespace

MoxelPictures::MoxelPictures(QObject* parent) : QObject(parent), clock_(Clock::continuous()) {}

MoxelPictures& MoxelPictures::shared() {
    // Made on the first call and never deleted, so the reference holds until the process ends.
    static MoxelPictures* pictures = new MoxelPictures;
    return *pictures;
}

QUrl MoxelPictures::picture(const QString& folder, const QString& name) const {
    const auto folders = Platform::folders();
    // An empty name is what look() gives as the character when there is none, so it leads to an
    // empty address here.
    if (!folders || name.isEmpty()) return {};
    const auto path = folders->resource((folder + QLatin1Char('/') + name + QLatin1String(".svg")).toStdString());
    if (!path) return {};
    return QUrl::fromLocalFile(QString::fromStdString(path->string()));
}

int MoxelPictures::sizeStep(double pixels) const { return MoxelGeometry::sizeStep(pixels); }

QVariantMap MoxelPictures::look(const QString& pick, const QStringList& worn) const {
    std::vector<MoxelAccessory> wornNow;
    // Unknown names are dropped; the known ones keep the order they came in.
    for (const auto& name : worn)
        for (auto a : {MoxelAccessory::bowTie, MoxelAccessory::glasses})
            if (QString::fromStdString(MoxelNames::accessory(a)) == name) wornNow.push_back(a);
    const MoxelLook look = MoxelLook::of(AppIconPick::shown(pick.toStdString()), wornNow);
    QStringList accessories;
    for (auto a : look.accessories) accessories << QString::fromStdString(MoxelNames::accessory(a));
    return {{"character", QString::fromStdString(look.character.value_or(std::string()))}, {"accessories", accessories}};
}

QVariantMap MoxelPictures::overlay(const QString& moodName, double height) const {
    const MoxelMood mood = MoxelNames::mood(moodName.toStdString()).value_or(MoxelMood::ready);
    const double s = height / MoxelGeometry::keyHeight;
    const QPointF centre = MoxelGeometry::map(mood, {512, 512});
    const double side = 1024 * MoxelGeometry::scale * s;
    // The key cap starts at (56, 84) on its canvas, so that is taken off to measure from the key's
    // corner. For a ready mark 174 high the scale is 0.5, giving x -28, y -44.5 and side 256. The
    // position is that of the square before turning, so the rotation must be applied about its
    // centre.
    return {{"x", s * (centre.x() - 56) - side / 2},
            {"y", s * (centre.y() - 84) - side / 2},
            {"side", side},
            {"rotation", MoxelGeometry::angle(mood) * 180 / std::numbers::pi}};
}

int MoxelPictures::duration(const QString& kind) const {
    const auto r = reaction(kind);
    // duration() is in seconds, as the delayed work takes it; QML gets whole milliseconds.
    return r ? int(std::lround(r->duration() * 1000)) : 0;
}

QVariantList MoxelPictures::frames(const QString& kind) const {
    QVariantList frames;
    const auto r = reaction(kind);
    if (!r) return frames;
    // Both ends are included, so the last frame is the pose at exactly t = 1. The divisor must
    // stay a double, as whole-number division would give 0 for all frames but the last.
    for (int k = 0; k <= 90; ++k) {
        const auto pose = r->pose(k / 90.0);
        frames.append(QVariant(QVariantList{pose.turn, pose.shift}));
    }
    return frames;
}

QVariantMap MoxelPictures::statusFace(const QString& status) const {
    const auto face = MoxelStatusFace::of(status.toStdString());
    return {{"mood", QString::fromStdString(MoxelNames::mood(face.mood))},
            {"label", QString::fromStdString(face.label())},
            {"eyesMayClose", face.eyesMayClose}};
}

// Uses the same unit as AppMoxelState's reaction start, so a view can subtract one from the other
// when both read the same clock.
double MoxelPictures::now() const { return std::chrono::duration<double, std::milli>(clock_->now()).count(); }

// now() uses the clock without a check, so it must not be null.
void MoxelPictures::setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }

void Mascot::registerTypes() {
    // The static's initializer does the registering, so later calls do nothing.
    static bool once = [] {
        const char* uri = "AmberMoxel.Mascot";
        qmlRegisterSingletonType<MoxelPictures>(uri, 1, 0, "MoxelPictures", [](QQmlEngine*, QJSEngine*) -> QObject* {
            // QML would otherwise own the singleton and delete it with its engine, though C++ code
            // and other engines share the same object.
            QQmlEngine::setObjectOwnership(&MoxelPictures::shared(), QQmlEngine::CppOwnership);
            return &MoxelPictures::shared();
        });
        qmlRegisterType<TilePreviewItem>(uri, 1, 0, "TilePreview");
        qmlRegisterSingletonType<ColourPanel>(uri, 1, 0, "ColourPanel", [](QQmlEngine*, QJSEngine*) -> QObject* {
            QQmlEngine::setObjectOwnership(&ColourPanel::shared(), QQmlEngine::CppOwnership);
            return &ColourPanel::shared();
        });
        // The name serves as both the QML type and the resource file, so the two must match.
        for (const char* name : {"MoxelMark", "MoxelFigure", "MoxelBrand", "AppMoxel"})
            qmlRegisterType(QUrl(QStringLiteral("qrc:/ambermoxel/Mascot/qml/%1.qml").arg(QLatin1String(name))), uri, 1, 0,
                            name);
        return true;
    }();
    (void)once;
}

}  // namespace moxel
