#pragma once
// The brand serif, the "Newsreader" family, shipped under resources/fonts and registered for
// this process once at start-up (`registerFonts`, main thread, before the first window). Faces
// of any size (points, as device-independent pixels), weight and slant come through one cache
// keyed by those and by whether the family was usable at the lookup; without the family every
// face is fontconfig's serif. `font` may be called from any thread: the cache is guarded by a
// lock held only for the lookup and the insert; the usable flag is an atomic.
#include <QFont>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

namespace moxel {

namespace ApplicationFonts {
// Registers for this process the "ttf", "otf" and "ttc" files directly in each folder (hidden
// files skipped, by file name, at most 512); answers the families registered. Failures are skipped.
QStringList registerFonts(const std::vector<std::filesystem::path>& folders);
}  // namespace ApplicationFonts

class BrandFonts {
public:
    static constexpr const char* family = "Newsreader";

    // Registers the files of `fonts` (default: the resources' "fonts" folder) and probes the
    // family; does nothing once the family is usable.
    static void registerFonts(std::optional<std::filesystem::path> fonts = std::nullopt);
    static bool newsreader() { return usable().load(); }

    // `weight` on QFont's scale (400 regular, 500 medium, 600 semibold).
    static QFont font(double size, int weight = QFont::Normal, bool italic = false);

private:
    static QFont make(double size, int weight, bool italic, bool newsreader);
    static std::atomic<bool>& usable();
};

}  // namespace moxel
