// On a desktop of its own (Xvfb): the real program started with an icon and a tile chosen puts
// the recoloured icon on its main window, as task bars read it (`_NET_WM_ICON`, through xprop);
// with the standard icon on charcoal it sets none of its own, and the launcher's icon stays.
// Picking an icon and then a tile colour as a user does (the Settings tab, the margin's App icon
// row, a pick's tile and a swatch, clicked with xdotool) changes the icon while it runs.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <functional>
#include <thread>

#include "AppIcon/AppIconImage.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "support/ShownElements.h"
#include "support/AppUnderTest.h"
#include "support/QtTestApp.h"
#include "support/ScreenProbe.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

struct TreeFolders final : Folders {
    fs::path root = fs::path(test::sourceDir()) / "resources";
    std::optional<fs::path> resource(const std::string& name) const override {
        const auto path = root / name;
        if (!fs::exists(path)) return std::nullopt;
        return path;
    }
};

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[1 << 16];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The first icon of a window's _NET_WM_ICON as an image, or none while it has none.
std::optional<QImage> windowIcon(const std::string& window) {
    // As numbers: xprop would otherwise draw the icon in characters.
    const std::string text = output("xprop -len 20000000 -id " + window + " -notype -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON 2>/dev/null");
    const auto equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::istringstream in(text.substr(equals + 1));
    std::vector<unsigned long> values;
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(item.c_str(), &end, 10);
        if (end == item.c_str()) return std::nullopt;
        values.push_back(value);
    }
    if (values.size() < 2) return std::nullopt;
    const int width = int(values[0]), height = int(values[1]);
    if (values.size() < size_t(2 + width * height)) return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, QRgb(values[2 + size_t(y) * width + x]));
    return image;
}

// The program's shown windows.
std::vector<std::string> windows(pid_t pid) {
    std::istringstream in(output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::vector<std::string> ids;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

template <class F>
bool eventually(F done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

using Element = test::ShownElement;

// The showing, named elements of the program that have a size, read over the accessibility bus.
std::vector<Element> elements(pid_t pid) {
    std::vector<Element> out;
    for (Element& e : test::shownElements(MOXEL_ATSPI_FIND, pid))
        if (e.rect.width > 0 && e.rect.height > 0) out.push_back(std::move(e));
    return out;
}

// The wanted element once it shows at the same place on two readings in a row (the page may
// still be scrolling to it).
std::optional<Element> awaitElement(pid_t pid, const std::function<bool(const Element&)>& wanted) {
    std::optional<Element> found, before;
    eventually([&] {
        found.reset();
        for (Element& e : elements(pid))
            if (wanted(e)) {
                found = e;
                break;
            }
        const bool steady = found && before && found->rect == before->rect;
        before = found;
        return steady;
    });
    return found;
}

bool click(const Element& e) {
    return test::xdotool("mousemove --sync " + std::to_string(e.rect.x + e.rect.width / 2) + " " +
                         std::to_string(e.rect.y + e.rect.height / 2) + " click 1");
}

// How many pixels of two icons differ by more than one step in a channel.
int differingPixels(const QImage& shown, const QImage& wanted) {
    int differing = 0;
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = wanted.pixel(x, y);
            if (qAlpha(a) != qAlpha(b) || std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                std::abs(qBlue(a) - qBlue(b)) > 1)
                ++differing;
        }
    return differing;
}

std::unique_ptr<test::AppUnderTest> startProgram(PreferenceTable preferences) {
    test::AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    setup.source = test::AppUnderTestSetup::Source::ollama;
    setup.ollamaAddress = "http://127.0.0.1:9";
    setup.ollamaModel = "moxel-writer:1b";
    setup.underTests = true;
    setup.arguments = {};
    // This test's own Qt draws offscreen; the program shows its windows on the desktop.
    setup.environment["QT_QPA_PLATFORM"] = std::nullopt;
    setup.environment["QT_QUICK_BACKEND"] = std::nullopt;
    preferences["onboardingComplete"] = PreferenceValue(true);
    setup.preferences = std::move(preferences);
    auto app = std::make_unique<test::AppUnderTest>(setup);
    if (auto problem = app->start()) {
        ADD_FAILURE() << *problem;
        return nullptr;
    }
    return app;
}

TEST(WindowIconDesktop, ThePickedIconOnItsTileIsTheMainWindowsIcon) {
    testing::qtApp();
    Platform::setFolders(std::make_shared<TreeFolders>());
    const auto expected = AppIconImage::drawing(AppIconPick::shown("AppIconNinja"), TileColour::navy());
    ASSERT_TRUE(expected);
    const QImage wanted = expected->convertToFormat(QImage::Format_ARGB32);

    auto app = startProgram({{"appIcon", "AppIconNinja"}, {"appIconTile", "243354"}});
    ASSERT_TRUE(app);
    std::optional<QImage> shown;
    ASSERT_TRUE(eventually([&] {
        for (const auto& window : windows(app->pid()))
            if ((shown = windowIcon(window))) return true;
        return false;
    })) << "no window of the program carries an icon (" << windows(app->pid()).size() << " windows: "
        << (windows(app->pid()).empty() ? std::string()
                                        : output("xprop -id " + windows(app->pid()).front() +
                                                 " -notype -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON | cut -c1-300 | head -5"))
        << ")\n" << app->errorTail();
    ASSERT_EQ(shown->size(), wanted.size());
    int differing = 0;
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x) {
            const QRgb a = shown->pixel(x, y), b = wanted.pixel(x, y);
            if (qAlpha(a) != qAlpha(b) || std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                std::abs(qBlue(a) - qBlue(b)) > 1)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    // The navy tile itself.
    EXPECT_EQ(QColor(shown->pixel(100, 512)), QColor(0x24, 0x33, 0x54));
    app->stop();

    // The standard icon on charcoal: the program sets no icon of its own.
    auto plain = startProgram({});
    ASSERT_TRUE(plain);
    ASSERT_TRUE(eventually([&] { return !windows(plain->pid()).empty(); })) << plain->errorTail();
    for (const auto& window : windows(plain->pid())) EXPECT_FALSE(windowIcon(window)) << window;
    plain->stop();
}

TEST(WindowIconPickedDesktop, PickingAnIconAndATileInTheSettingsTabChangesTheWindowsIcon) {
    testing::qtApp();
    Platform::setFolders(std::make_shared<TreeFolders>());
    auto app = startProgram({});
    ASSERT_TRUE(app);
    const pid_t pid = app->pid();
    const auto shownElements = [&] {
        std::string out;
        for (const Element& e : elements(pid))
            out += "\n  " + e.role + " \"" + e.name + "\" at " + std::to_string(e.rect.x) + "," + std::to_string(e.rect.y) + " " +
                   std::to_string(e.rect.width) + "x" + std::to_string(e.rect.height);
        return out + "\n" + app->errorTail();
    };

    auto tab = awaitElement(pid, [](const Element& e) { return e.role == "page tab" && e.name == "Settings"; });
    ASSERT_TRUE(tab) << "no Settings tab" << shownElements();
    ASSERT_TRUE(click(*tab));
    auto row = awaitElement(pid, [](const Element& e) { return e.role == "push button" && e.name.rfind("App icon,", 0) == 0; });
    ASSERT_TRUE(row) << "no App icon row in the margin" << shownElements();
    ASSERT_TRUE(click(*row));

    // A pick on the strip's first page (the standard pick's collection), other than the standard one.
    const AppIconPick* picked = nullptr;
    for (const AppIconPick& pick : AppIconPick::all())
        if (pick.label() == "Premium, woman") picked = &pick;
    ASSERT_TRUE(picked);
    auto tile = awaitElement(pid, [&](const Element& e) { return e.role == "push button" && e.name == picked->label(); });
    ASSERT_TRUE(tile && picked) << "no icon of the strip showing" << shownElements();
    ASSERT_TRUE(click(*tile));
    // The pick shows at once, on the tile kept (charcoal).
    const auto expected = AppIconImage::drawing(*picked, TileColour::charcoal());
    ASSERT_TRUE(expected);
    const QImage wanted = expected->convertToFormat(QImage::Format_ARGB32);
    std::optional<QImage> shown;
    EXPECT_TRUE(eventually([&] {
        for (const auto& window : windows(pid))
            if ((shown = windowIcon(window)) && shown->size() == wanted.size() && differingPixels(*shown, wanted) == 0)
                return true;
        return false;
    })) << "the main window does not carry " << picked->id
        << (shown ? " (" + std::to_string(shown->width()) + " wide, " +
                        (shown->size() == wanted.size() ? std::to_string(differingPixels(*shown, wanted)) : std::string("-")) +
                        " pixels differ)"
                  : std::string(" (no icon)"))
        << shownElements();

    // Then a tile: the window already carries an icon, and takes the new one.
    auto navy = awaitElement(pid, [](const Element& e) { return e.role == "push button" && e.name == "Navy tile"; });
    ASSERT_TRUE(navy) << "no Navy tile" << shownElements();
    ASSERT_TRUE(click(*navy));
    const auto onNavy = AppIconImage::drawing(*picked, TileColour::navy());
    ASSERT_TRUE(onNavy);
    const QImage wantedNavy = onNavy->convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(eventually([&] {
        for (const auto& window : windows(pid))
            if ((shown = windowIcon(window)) && shown->size() == wantedNavy.size() && differingPixels(*shown, wantedNavy) == 0)
                return true;
        return false;
    })) << "the main window does not carry " << picked->id << " on navy"
        << (shown ? " (its tile is " + QColor(shown->pixel(100, 512)).name().toStdString() + ")" : std::string(" (no icon)"));
    app->stop();
}

}  // namespace
}  // namespace moxel
