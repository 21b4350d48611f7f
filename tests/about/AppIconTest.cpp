// The program's icon: the catalogue of picks, the tile colours and their hex forms, the choice
// over the settings, the recolouring of the shipped drawings checked byte for byte against
// ImageMagick's -fx on the same bytes, and the icon set on the running program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "AppIcon/AppIconImage.h"
#include "AppIcon/AppIconChoice.h"
#include "AppIcon/AppIconPick.h"
#include "AppIcon/DockTile.h"
#include "AppIcon/TileColour.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

// The shipped resources of the source tree.
struct IconTreeFolders final : Folders {
    std::filesystem::path root = std::filesystem::path(test::sourceDir()) / "resources";
    // Gives a path only when the file exists. The catalogue test uses exactly this to learn
    // whether a drawing is there, so returning the path unchecked would make those checks pass for
    // every name.
    std::optional<std::filesystem::path> resource(const std::string& name) const override {
        const auto path = root / name;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    }
};

// Points the platform's folders at the source tree. The setting is shared by the whole process and
// the static initialiser applies it once, so every test that renders a drawing can call this
// without regard to order.
void useTreeResources() {
    static bool once = [] {
        Platform::setFolders(std::make_shared<IconTreeFolders>());
        return true;
    }();
    (void)once;
}

TEST(AppIconPick, CatalogueHasEveryFamilyInCollectionOrderWithBothDrawingsAndACharacter) {
    useTreeResources();
    const auto& all = AppIconPick::all();
    // The total is 27 families with two picks each, so a new family moves it by two and also needs
    // three drawings for each pick.
    ASSERT_EQ(all.size(), 54u);
    EXPECT_EQ(AppIconPick::standard().id, "AppIcon");
    EXPECT_EQ(AppIconPick::standard().family, "Standard");
    std::set<std::string> ids;
    int lastCollection = 0;
    for (const auto& pick : all) {
        // insert() reports false for an id that is already in the set, so a duplicate fails here
        // under its own name.
        EXPECT_TRUE(ids.insert(pick.id).second) << pick.id;
        // Collections are compared by their enum numbers, which may repeat or rise but not fall. A
        // pick filed after a later collection would therefore split its own chapter on the strip.
        EXPECT_GE(int(pick.collection), lastCollection) << pick.id;
        lastCollection = int(pick.collection);
        // Every pick is drawn: both tiles and the mascot's character picture.
        const auto resources = Platform::folders();
        EXPECT_TRUE(resources->resource("AppIcons/" + pick.id + ".svg")) << pick.id;
        EXPECT_TRUE(resources->resource("AppIcons/" + pick.id + "White.svg")) << pick.id;
        EXPECT_TRUE(resources->resource("Moxel/Characters/" + pick.id + ".svg")) << pick.id;
    }
    // Each family row gives the man, then the woman; the suit gives its two looks.
    const auto at = [&](const std::string& id) {
        // The result is dereferenced without a check for the end, so the lambda may be asked only
        // for ids that are in the catalogue.
        return *std::find_if(all.begin(), all.end(), [&](const AppIconPick& p) { return p.id == id; });
    };
    // Compares the whole pick, not only its id: the companion belongs to the Standard family and
    // has no variant text. Where there is a variant, the label joins it to the family with a
    // comma, as the lines below show.
    EXPECT_EQ(at("AppIconCompanion"), (AppIconPick{"AppIconCompanion", "Standard", AppIconPick::Collection::membership, true, {}}));
    EXPECT_EQ(at("AppIconBlackSuitSunglasses").variant, "sunglasses");
    EXPECT_EQ(at("AppIconBlackSuit").label(), "Black suit, glasses");
    EXPECT_EQ(at("AppIconHijab").label(), "Muslim attire, woman");
    EXPECT_EQ(at("AppIconExecutiveMale").label(), "Executive, man");
    EXPECT_EQ(all.back().collection, AppIconPick::Collection::education);
}

TEST(AppIconPick, ShownFallsBackToTheStandardPickAndShortNamesCoverTheLongFamilies) {
    // No stored id and an id the catalogue does not know lead to the same standard pick, so
    // callers always get something they can draw.
    EXPECT_EQ(AppIconPick::shown(std::nullopt).id, "AppIcon");
    EXPECT_EQ(AppIconPick::shown("AppIconNoSuch").id, "AppIcon");
    EXPECT_EQ(AppIconPick::shown("AppIconNinjaFemale").family, "Ninja");
    const std::vector<std::pair<std::string, std::string>> shortNames{
        {"AppIconTechHero", "Tech hero"},        {"AppIconRenaissance", "Artisan"},
        {"AppIconAfricanMale", "West African"}, {"AppIconWheelchair", "Wheelchair"},
        {"AppIconCallCenter", "Call centre"},    {"AppIconDoctor", "Doctor"}};
    for (const auto& [id, name] : shortNames) EXPECT_EQ(AppIconPick::shown(id).shortFamily(), name) << id;
}

TEST(TileColour, HexFormsNamesAndReading) {
    struct Case {
        TileColour colour;
        const char* hex;
        const char* name;
    };
    // Each channel is clamped to 0..1, multiplied by 255 and rounded, and the name is matched on
    // those bytes. So 1.4 becomes FF, -0.2 becomes 00 and 0.25 gives 63.75, which is 40 in hex.
    // Around one half, 0.0019 × 255 = 0.48 drops to 0 while 0.002 × 255 = 0.51 rises to 1.
    const Case cases[] = {
        {TileColour::charcoal(), "17181D", "Charcoal"},
        {TileColour(23 / 255.0, 24 / 255.0, 29 / 255.0), "17181D", "Charcoal"},
        {TileColour(1, 1, 1), "FFFFFF", "White"},
        {TileColour::cream(), "F5EFE6", "Cream"},
        {TileColour::navy(), "243354", "Navy"},
        {TileColour(0.5, 0.5, 0.5), "808080", "Custom"},  // 127.5 rounds away from zero
        {TileColour(1.4, -0.2, 0.25), "FF0040", "Custom"},  // clamped
        {TileColour(0.0019, 0, 0.002), "000001", "Custom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.colour.hex(), c.hex) << c.hex;
        EXPECT_EQ(c.colour.name(), c.name) << c.hex;
    }
    // Built from exact bytes, not from charcoal()'s own fractions, so the comparison has to work
    // on the rounded channels.
    EXPECT_TRUE(TileColour(23 / 255.0, 24 / 255.0, 29 / 255.0).isCharcoal());

    // The leading "#" is optional and lower-case digits are accepted. hex() itself gives upper
    // case without the sign.
    EXPECT_EQ(TileColour::fromHex("#f5efe6"), TileColour::cream());
    EXPECT_EQ(TileColour::fromHex("243354"), TileColour::navy());
    // The last five are six characters long, so a length check alone would let them through. A
    // general number parser would also take the sign, the space or the 0x prefix, which is why
    // every character has to be a hex digit.
    for (const char* bad : {"", "#", "12345", "1234567", "##123456", "12345G", "-12345", "+12345", " 12345", "0x1234"})
        EXPECT_FALSE(TileColour::fromHex(bad)) << bad;

    // A colour from another space becomes sRGB; alpha never counts.
    EXPECT_EQ(TileColour::fromColor(QColor::fromHsv(0, 255, 255)).hex(), "FF0000");
    EXPECT_EQ(TileColour::fromColor(QColor(0x24, 0x33, 0x54, 10)).name(), "Navy");
    // Channels beyond the sRGB range are cut to it, 1.5 to FF and -0.5 to 00, and the middle 0.5
    // rounds up to 80.
    EXPECT_EQ(TileColour::fromColor(QColor::fromRgbF(1.5f, -0.5f, 0.5f)).hex(), "FF0080");
}

// A choice over a store filled beforehand, with a count of its change notices. The callback holds
// this rig's address, so a rig has to stay where it was made. It is attached after the choice is
// built, so the count covers only what a test does afterwards.
struct ChoiceRig {
    std::shared_ptr<MemoryPreferences> store;
    std::unique_ptr<AppIconChoice> choice;
    int calls = 0;
    explicit ChoiceRig(PreferenceTable initial = {}) : store(std::make_shared<MemoryPreferences>(std::move(initial))) {
        choice = std::make_unique<AppIconChoice>(store);
        choice->changed = [this] { ++calls; };
    }
};

TEST(AppIconChoice, ReadsTheSettingsLeniently) {
    struct Case {
        PreferenceTable stored;
        std::optional<std::string> picked;
        std::optional<std::string> tileHex;
    };
    // A stored charcoal, a text that is no colour and a value of the wrong type all read as no
    // tile. A stored pick is returned as it stands even when the catalogue lacks it; only
    // wearing() replaces it with the standard one.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{{"appIcon", "AppIconNinja"}, {"appIconTile", "#f5efe6"}}, "AppIconNinja", "F5EFE6"},
        {{{"appIconTile", "17181D"}}, std::nullopt, std::nullopt},
        {{{"appIconTile", "not a colour"}}, std::nullopt, std::nullopt},
        {{{"appIconTile", PreferenceValue(int64_t(42))}}, std::nullopt, std::nullopt},
        {{{"appIcon", "AppIconGone"}}, "AppIconGone", std::nullopt},
    };
    for (const auto& c : cases) {
        ChoiceRig rig(c.stored);
        EXPECT_EQ(rig.choice->picked(), c.picked);
        // The tiles are compared in hex form, which also shows the reading tidies them: "#f5efe6"
        // in the store comes out as F5EFE6.
        EXPECT_EQ(rig.choice->tile() ? std::optional(rig.choice->tile()->hex()) : std::nullopt, c.tileHex);
    }
    // An unknown pick shows the standard icon and stays stored until the next pick.
    ChoiceRig rig(PreferenceTable{{"appIcon", "AppIconGone"}, {"appIconTile", "zzz"}});
    EXPECT_EQ(rig.choice->wearing().id, "AppIcon");
    EXPECT_EQ(rig.store->string("appIcon"), "AppIconGone");
    // Reading does not repair the store. The unreadable tile is ignored but left as it was, like
    // the unknown pick.
    EXPECT_EQ(rig.store->string("appIconTile"), "zzz");
}

TEST(AppIconChoice, PicksWriteThroughAndRepeatsChangeNothing) {
    ChoiceRig rig;
    // The standard pick with nothing stored changes nothing.
    rig.choice->pick(AppIconPick::standard());
    // The default is represented by the absence of a value, so picking it over an empty store is a
    // repeat and gives no notice.
    EXPECT_EQ(rig.calls, 0);
    // Only the exact standard pick clears the setting: its companion is stored.
    rig.choice->pick(AppIconPick::shown("AppIconCompanion"));
    EXPECT_EQ(rig.store->string("appIcon"), "AppIconCompanion");
    EXPECT_EQ(rig.calls, 1);
    rig.choice->pick(AppIconPick::shown("AppIconCompanion"));
    EXPECT_EQ(rig.calls, 1);
    rig.choice->pick(AppIconPick::standard());
    // Going back to the standard pick removes the key instead of storing "AppIcon", and this
    // counts as a change because a companion was stored before.
    EXPECT_FALSE(rig.store->object("appIcon"));
    EXPECT_EQ(rig.calls, 2);
    // A pick that is not offered is refused.
    rig.choice->pick(AppIconPick{"AppIconMadeUp", "Made up", AppIconPick::Collection::access, false, {}});
    EXPECT_EQ(rig.calls, 2);
    EXPECT_FALSE(rig.store->object("appIcon"));

    // Tiles: white twice is one change; charcoal by its bytes clears; upper case, no "#".
    ChoiceRig tiles(PreferenceTable{{"appIconTile", "#f5efe6"}});
    tiles.choice->pick(TileColour(1, 1, 1));
    tiles.choice->pick(TileColour(1, 1, 1));
    // The first white replaces the cream and gives a notice. The second finds the same colour
    // already chosen and neither writes nor notifies.
    EXPECT_EQ(tiles.calls, 1);
    EXPECT_EQ(tiles.store->string("appIconTile"), "FFFFFF");
    tiles.choice->pick(TileColour(23 / 255.0, 24 / 255.0, 29 / 255.0));
    EXPECT_EQ(tiles.calls, 2);
    EXPECT_FALSE(tiles.store->object("appIconTile"));
    EXPECT_FALSE(tiles.choice->tile());
    // The tile is already clear at this point, so charcoal is a repeat here and the count stays at
    // 2.
    tiles.choice->pick(TileColour::charcoal());
    EXPECT_EQ(tiles.calls, 2);
    // The hex route accepts the "#" but stores the plain upper-case form, the same as a pick by
    // colour would.
    tiles.choice->pickHex("#243354");
    EXPECT_EQ(tiles.store->string("appIconTile"), "243354");
    EXPECT_EQ(tiles.choice->tileName(), "Navy");
}

// ---- Recolouring

QByteArray rawBytes(const QImage& image) {
    QByteArray bytes;
    // Copies row by row because a QImage may pad its lines. Only width × 4 bytes of each are
    // taken, so the image must have four bytes a pixel, and the result can be compared with a raw
    // file of the same size.
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}

// ImageMagick's answer: each colour channel u + k × (v − u) over the same premultiplied bytes
// (as raw RGBA), the other channels kept from the charcoal drawing. ImageMagick's own 8-bit
// output truncates, so the expression rounds to whole bytes itself (halves up, as the value is
// never negative once clamped).
std::optional<QByteArray> magick(const QImage& charcoal, const QImage& white, const double k[3], QTemporaryDir& dir) {
    // One number serves as both width and height, so both drawings must be square and of the same
    // side.
    const int side = charcoal.width();
    const QString kPath = dir.filePath("k.rgba"), wPath = dir.filePath("w.rgba");
    // The files hold bare pixels without a header, so the command below has to state their size
    // and depth. Charcoal is read first and white second, which makes them u and v in the
    // expression.
    for (const auto& [path, image] : {std::pair{kPath, &charcoal}, std::pair{wPath, &white}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
        file.write(rawBytes(*image));
    }
    // Starts as the charcoal drawing, and the loop overwrites only red, green and blue. The alpha
    // bytes are therefore charcoal's own.
    QByteArray result = rawBytes(charcoal);
    const char* channels[3] = {"R", "G", "B"};
    // One run for each channel, because each has its own k in the expression.
    for (int c = 0; c < 3; ++c) {
        const QString out = dir.filePath(QStringLiteral("out%1.rgba").arg(c));
        const QString size = QStringLiteral("%1x%1").arg(side);
        QProcess convert;
        // The arguments go to the program as a list with no shell between, so the brackets and
        // asterisks need no quoting. Seventeen significant digits carry a double without loss;
        // fewer could tip a value lying near a half into the neighbouring byte. With u = 23, v =
        // 255 and k = 0.5 the answer is 23 + 116 = 139.
        convert.start("/usr/bin/convert",
                      {"-size", size, "-depth", "8", "rgba:" + kPath, "-size", size, "-depth", "8", "rgba:" + wPath,
                       "-channel", channels[c], "-fx", QStringLiteral("round(255*(u+%1*(v-u)))/255").arg(k[c], 0, 'g', 17), "-depth", "8",
                       "rgba:" + out});
        // A run that fails or takes longer than two minutes records the program's own error text
        // and gives no result, so the caller stops at its assertion instead of comparing half an
        // answer.
        if (!convert.waitForFinished(120000) || convert.exitCode() != 0) {
            ADD_FAILURE() << convert.readAllStandardError().toStdString();
            return std::nullopt;
        }
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        if (bytes.size() != result.size()) return std::nullopt;
        // Takes channel c out of every pixel: for green, c = 1, that is bytes 1, 5, 9 and so on.
        // The two other colours in this output are ignored.
        for (qsizetype i = c; i < bytes.size(); i += 4) result[i] = bytes[i];
    }
    return result;
}

// Both sides start from the same rendered drawings. DockTile blends them itself, ImageMagick gets
// the bytes DockTile::pixels makes of them, and not one byte of the two results may differ.
TEST(DockTile, RecolouringMatchesImageMagickByteForByte) {
    testing::qtApp();
    useTreeResources();
    if (!QFile::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh test)";
    struct Case {
        const char* pick;
        TileColour colour;
        int side;
    };
    // The cases vary in drawing, side and colour. For the last one red's k is (0.02 - 0.0902) /
    // 0.9098, about -0.077, so the line is followed past its charcoal end and the result has to be
    // clamped at zero.
    const Case cases[] = {
        {"AppIcon", TileColour::navy(), 1024},
        {"AppIconNinjaFemale", TileColour::cream(), 256},
        {"AppIconStudent", TileColour(0.8, 0.1, 0.45), 256},
        {"AppIconHijab", TileColour(0.02, 0.5, 1), 200},  // darker than charcoal in red: k < 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        const auto charcoal = AppIconImage::render(c.pick, c.side);
        const auto white = AppIconImage::render(std::string(c.pick) + "White", c.side);
        ASSERT_TRUE(charcoal && white);
        const auto ours = DockTile::image(*charcoal, *white, c.colour, c.side);
        ASSERT_TRUE(ours);
        // The byte order matters as much as the values, because the raw files are read as RGBA.
        // Another format would show up as differences in almost every pixel.
        EXPECT_EQ(ours->format(), QImage::Format_RGBA8888_Premultiplied);
        // k is the colour's place on the line from charcoal, at 0, to white, at 1; each divisor is
        // 1 minus charcoal's fraction. Navy's red is 36 / 255 = 0.1412, so k = 0.056, and a tile
        // pixel of 23 against 255 becomes 23 + 0.056 × 232 = 36 again.
        const double k[3] = {(c.colour.red - 0.0902) / 0.9098, (c.colour.green - 0.09412) / 0.90588,
                             (c.colour.blue - 0.11373) / 0.88627};
        QTemporaryDir dir;
        const auto theirs = magick(*DockTile::pixels(*charcoal, c.side), *DockTile::pixels(*white, c.side), k, dir);
        ASSERT_TRUE(theirs);
        const QByteArray mine = rawBytes(*ours);
        // Counts all differing bytes but remembers only the first, whose inputs the message then
        // prints.
        qsizetype differing = 0, first = -1;
        for (qsizetype i = 0; i < mine.size(); ++i)
            if (mine[i] != (*theirs)[i]) {
                if (first < 0) first = i;
                ++differing;
            }
        // The message indexes with first, which is -1 while nothing differs. GoogleTest evaluates
        // the streamed parts only when the check fails, and by then first is set. first | 3 is the
        // alpha byte of the same pixel: byte 5 leads to byte 7.
        EXPECT_EQ(differing, 0) << "first at byte " << first << ": " << int(uchar(mine[first])) << " vs "
                                << int(uchar((*theirs)[first])) << " from "
                                << int(uchar(rawBytes(*DockTile::pixels(*charcoal, c.side))[first])) << " and "
                                << int(uchar(rawBytes(*DockTile::pixels(*white, c.side))[first])) << ", alpha "
                                << int(uchar(mine[first | 3]));
        // The tile itself takes the colour, to a byte (the line's constants are rounded).
        const QColor tile = ours->pixelColor(c.side / 10, c.side / 2);
        // The sample lies a tenth of the way in from the left at half height, on the bare tile
        // beside the figure.
        EXPECT_NEAR(tile.red(), std::lround(c.colour.red * 255), 1);
        EXPECT_NEAR(tile.green(), std::lround(c.colour.green * 255), 1);
        EXPECT_NEAR(tile.blue(), std::lround(c.colour.blue * 255), 1);
    }
}

TEST(DockTile, EndsOfTheLineAreTheTwoDrawings) {
    testing::qtApp();
    useTreeResources();
    const auto charcoal = AppIconImage::render("AppIconTeacher", 128);
    const auto white = AppIconImage::render("AppIconTeacherWhite", 128);
    ASSERT_TRUE(charcoal && white);
    // White puts k at 1 in each channel and charcoal puts it at 0, so u + k × (v - u) falls back
    // to one drawing unchanged. Comparing raw bytes shows that no rounding creeps in at either
    // end.
    EXPECT_EQ(rawBytes(*DockTile::image(*charcoal, *white, TileColour(1, 1, 1), 128)), rawBytes(*DockTile::pixels(*white, 128)));
    EXPECT_EQ(rawBytes(*DockTile::image(*charcoal, *white, TileColour::charcoal(), 128)),
              rawBytes(*DockTile::pixels(*charcoal, 128)));
    // On a colour that lies between the two, both drawings are needed, and either one being empty
    // gives no image at all.
    EXPECT_FALSE(DockTile::image(QImage(), *white, TileColour::navy(), 128));
    EXPECT_FALSE(DockTile::image(*charcoal, QImage(), TileColour::navy(), 128));
    // A charcoal tile needs no white drawing.
    EXPECT_TRUE(DockTile::image(*charcoal, QImage(), TileColour::charcoal(), 128));
}

// ---- The icon set on the program

struct IconRig {
    // Stands in for the shipped drawings, by name. A name that is not in the map behaves as a
    // drawing that does not exist.
    std::map<std::string, QImage> drawings;
    // One entry for each time the icon is set, in order; an empty entry means a return to the
    // installed icon.
    std::vector<std::optional<QImage>> applied;
    // The icon's state and its two hooks are shared by the whole process, so the rig clears the
    // state first and then puts its own hooks in. The application must exist before a window icon
    // can be set.
    IconRig() {
        testing::qtApp();
        AppIconImage::reset();
        QGuiApplication::setWindowIcon(QIcon());
        // The lawyer has no white partner on purpose; the test uses it for a pick that can be
        // shown on charcoal alone.
        for (const char* name : {"AppIcon", "AppIconWhite", "AppIconNinja", "AppIconNinjaWhite", "AppIconLawyer"}) {
            QImage image(16, 16, DockTile::layout);
            // Each drawing is one flat colour, charcoal's bytes or white, so a recoloured icon is
            // the chosen tile colour at every pixel and any point can be sampled.
            image.fill(QString(name).endsWith("White") ? Qt::white : QColor(23, 24, 29));
            drawings[name] = image;
        }
        AppIconImage::find() = [this](const std::string& name) -> std::optional<QImage> {
            auto it = drawings.find(name);
            if (it == drawings.end()) return std::nullopt;
            return it->second;
        };
        AppIconImage::applied() = [this](const std::optional<QImage>& icon) { applied.push_back(icon); };
    }
    // Both hooks hold this rig's address, so they have to be replaced before it goes. Drawings
    // come from render() again, and the shared state and window icon are cleared for the next
    // test.
    ~IconRig() {
        AppIconImage::find() = [](const std::string& name) { return AppIconImage::render(name); };
        AppIconImage::applied() = nullptr;
        AppIconImage::reset();
        QGuiApplication::setWindowIcon(QIcon());
    }
};

TEST(AppIcon, ShowsThePickOnItsTileAndFallsBackToTheInstalledIcon) {
    IconRig rig;
    // A fresh launch with nothing chosen never touches the icon.
    AppIconImage::show(AppIconPick::standard(), TileColour::charcoal());
    // The standard pick on charcoal is what the installed icon already shows, so nothing is
    // applied and touched() stays false.
    EXPECT_TRUE(rig.applied.empty());
    EXPECT_FALSE(AppIconImage::touched());

    // The standard pick on navy is recoloured like any other.
    AppIconImage::show(AppIconPick::standard(), TileColour::navy());
    ASSERT_TRUE(AppIconImage::image());
    // The flat drawings make the sum easy to follow: red goes from 23 towards 255 by 0.056 of the
    // way and lands on 36, which is 0x24.
    EXPECT_EQ(AppIconImage::image()->pixelColor(3, 3), QColor(0x24, 0x33, 0x54));
    EXPECT_TRUE(AppIconImage::touched());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());

    // A pick with no white drawing shows on charcoal only; on a colour the installed icon returns.
    AppIconImage::show(AppIconPick::shown("AppIconLawyer"), TileColour::charcoal());
    EXPECT_TRUE(AppIconImage::image());
    AppIconImage::show(AppIconPick::shown("AppIconLawyer"), TileColour::cream());
    EXPECT_FALSE(AppIconImage::image());
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
    // Going back to the installed icon does not clear this: it records that the icon was changed
    // at some time, not that a custom one is showing now.
    EXPECT_TRUE(AppIconImage::touched());

    // A missing drawing, too; and the standard pick on charcoal after a custom icon resets it.
    AppIconImage::show(AppIconPick::shown("AppIconNinja"), TileColour(1, 1, 1));
    EXPECT_TRUE(AppIconImage::image());
    // The Roman is a real pick in the catalogue but has no drawing in this rig. The ninja shown
    // just before must not be left standing in its place.
    AppIconImage::show(AppIconPick::shown("AppIconRoman"), TileColour(1, 1, 1));
    EXPECT_FALSE(AppIconImage::image());
    AppIconImage::show(AppIconPick::shown("AppIconNinja"), TileColour(1, 1, 1));
    AppIconImage::show(AppIconPick::standard(), TileColour::charcoal());
    EXPECT_FALSE(AppIconImage::image());
    const size_t count = rig.applied.size();
    AppIconImage::show(AppIconPick::standard(), TileColour::charcoal());
    EXPECT_EQ(rig.applied.size(), count);  // already the installed icon: nothing to do
}

}  // namespace
}  // namespace moxel
