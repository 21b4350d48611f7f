// On a desktop of its own (Xvfb, a D-Bus session, the accessibility bus): the kit's components
// as a screen reader finds them over AT-SPI, and the desktop appearance adapter reading GNOME's
// settings and the settings portal, and following their changes.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <string>

#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Linux/DesktopAppearance.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

QGuiApplication& desktopApp() {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("kit-gallery"), nullptr};
    static QGuiApplication* app = [] {
        auto* a = new QGuiApplication(argc, argv);
        QCoreApplication::setApplicationName("kit-gallery");
        return a;
    }();
    return *app;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or 30 s pass (a busy machine delivers window and
// settings events late); answers `done()` at the end.
template <typename Done>
bool waitUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000) wait(25);
    return done();
}

struct Node {
    int depth;
    QString role, name, description;
    bool checked, selected;
};

// The application's tree as the screen reader reads it. The event loop runs all the while: the
// view answers the reader's every question from it (a loop that also blocked waiting for the
// reader left each question waiting, and a loaded machine's read of the whole tree outlasted the
// case). The reader prints the tree once it has walked all of it, so a read ended at `bound`
// answers nothing; on an empty answer `error` holds what the reader said, or that it was ended.
std::vector<Node> accessibleTree(std::string& error, qint64 bound) {
    QProcess reader;
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    reader.start("/usr/bin/python3", {MOXEL_KIT_ATSPI_SCRIPT, "kit-gallery"});
    if (reader.state() != QProcess::NotRunning) loop.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished();
        error = "the reader had not walked the tree after " + std::to_string(bound / 1000) + " s";
        return {};
    }
    std::vector<Node> nodes;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        QJsonObject o = QJsonDocument::fromJson(line).object();
        nodes.push_back({o["depth"].toInt(), o["role"].toString(), o["name"].toString(), o["description"].toString(),
                         o["checked"].toBool(), o["selected"].toBool()});
    }
    if (nodes.empty()) error = reader.readAllStandardError().toStdString();
    return nodes;
}

TEST(KitAccessibility, ComponentsHaveTheirNamesAndRoles) {
    desktopApp();
    BrandFonts::registerFonts();
    Kit::registerTypes();
    QQuickView view;
    view.setSource(QUrl("qrc:/ambermoxel/Kit/qml/KitGallery.qml"));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.resize(1240, 1000);
    view.show();
    std::vector<Node> tree;
    auto has = [&](const char* role, const char* name) {
        for (const Node& n : tree)
            if (n.role == role && n.name == QString::fromUtf8(name)) return &n;
        return static_cast<const Node*>(nullptr);
    };
    struct Case {
        const char* role;
        const char* name;
    } cases[] = {
        {"push button", "Regular"},
        {"push button", "Teach Moxel"},
        {"push button", "Word accept key"},
        {"push button", "Settings"},
        {"check box", "On switch"},
        {"check box", "Start at login"},
        {"page tab", "Word"},
        {"combo box", "Provider, Ollama"},
        {"link", "Privacy notice"},
        {"link", "Back to Add-ons"},
        {"link", "Copper link"},
        {"label", "Super+Shift+K"},
        {"label", "Ctrl+Alt+Space"},
        {"label", "Shortcut semicolon addr"},
        {"label", "Shortcut colon colon thanks"},
        {"label", "Getting Gemma ready. Loading into memory."},
        {"label", "Needs access"},
        {"progress bar", "Downloading"},
        {"progress bar", "Download paused"},
        {"heading", "Palette"},
        {"password text", "OpenAI key"},
        {"text", "Name"},
        {"label", "No templates yet. Templates you write or learn from the library show here, ready to expand from their trigger."},
    };
    // The view joins the accessibility bus and builds its elements in its own time: the tree is
    // read again until every case is in it (or the wait ends and the missing ones are told).
    // Each read may take what is left of the wait: on a loaded machine one read of the whole
    // tree can take a minute, and a read ended early answers nothing.
    auto complete = [&] {
        for (const Case& c : cases)
            if (!has(c.role, c.name)) return false;
        return true;
    };
    constexpr qint64 bound = 140000;  // inside the suite's limit
    std::string error;
    QElapsedTimer clock;
    clock.start();
    do {
        wait(250);
        tree = accessibleTree(error, std::max<qint64>(bound - clock.elapsed(), 1000));
    } while (!complete() && clock.elapsed() < bound);
    ASSERT_FALSE(tree.empty()) << error;
    for (const Case& c : cases) EXPECT_TRUE(has(c.role, c.name)) << c.role << " \"" << c.name << "\"";
    const Node* on = has("check box", "On switch");
    const Node* off = has("check box", "Off switch");
    ASSERT_TRUE(on && off);
    EXPECT_TRUE(on->checked);
    EXPECT_FALSE(off->checked);
    const Node* line = has("page tab", "Line");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->selected);
    const Node* popup = has("combo box", "Provider, Ollama");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->description.toStdString(), "Opens a menu");
    const Node* meter = has("progress bar", "Download paused");
    EXPECT_TRUE(meter && meter->description.contains("30 percent"));
    // Decoration stays out of the reader's way: no tile, dot or face is an element.
    for (const Node& n : tree) EXPECT_NE(n.name, "keyboard") << n.role.toStdString();
}

// GNOME's settings of this process (the session runs the memory back end).
void setGnome(const char* schema, const char* key, GVariant* value) {
    GSettings* s = g_settings_new(schema);
    g_settings_set_value(s, key, value);
    g_settings_sync();
    g_object_unref(s);
}

TEST(KitDesktopAppearance, ReadsAndFollowsGnomeSettings) {
    desktopApp();
    setGnome("org.gnome.desktop.interface", "color-scheme", g_variant_new_string("prefer-dark"));
    setGnome("org.gnome.desktop.interface", "enable-animations", g_variant_new_boolean(FALSE));
    setGnome("org.gnome.desktop.a11y.interface", "high-contrast", g_variant_new_boolean(TRUE));
    DesktopAppearance appearance;
    DesktopLook look = appearance.read();
    EXPECT_EQ(look.dark, true);
    EXPECT_TRUE(look.reduceMotion);
    EXPECT_TRUE(look.highContrast);
    EXPECT_FALSE(look.compositing);  // Xvfb without a compositing manager: the opaque forms
    std::vector<DesktopLook> seen;
    appearance.watch([&](const DesktopLook& l) { seen.push_back(l); });
    setGnome("org.gnome.desktop.interface", "color-scheme", g_variant_new_string("prefer-light"));
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back().dark, false);
    appearance.stop();
    size_t before = seen.size();
    setGnome("org.gnome.desktop.interface", "color-scheme", g_variant_new_string("default"));
    wait(200);
    EXPECT_EQ(seen.size(), before);  // stopped: no more reports
    EXPECT_EQ(appearance.read().dark, std::nullopt);
}

TEST(KitDesktopAppearance, ThePortalWinsAndIsFollowed) {
    desktopApp();
    setGnome("org.gnome.desktop.interface", "color-scheme", g_variant_new_string("prefer-light"));
    QProcess portal;
    portal.start("/usr/bin/python3", {QString(MOXEL_KIT_ATSPI_SCRIPT).replace("atspi_tree.py", "fake_portal.py"), "1"});
    ASSERT_TRUE(portal.waitForReadyRead(10000)) << portal.readAllStandardError().toStdString();
    ASSERT_EQ(portal.readLine().trimmed(), "ready");
    DesktopAppearance appearance;
    EXPECT_EQ(appearance.read().dark, true);  // the portal's "prefer dark" over GNOME's light
    KitAppearance& kit = KitAppearance::shared();
    kit.follow(std::make_unique<DesktopAppearance>());
    EXPECT_TRUE(kit.dark());
    portal.write("color-scheme 2\n");
    portal.waitForBytesWritten();
    EXPECT_TRUE(waitUntil([&] { return !kit.dark(); }));
    portal.write("contrast 1\n");
    EXPECT_TRUE(waitUntil([&] { return kit.highContrast(); }));
    kit.stop();
    portal.closeWriteChannel();
    portal.waitForFinished(5000);
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

TEST(KitDesktopWindow, AWindowFullyCoveredCannotBeSeen) {
    desktopApp();
    Kit::registerTypes();
    QQuickView view;
    view.setSource(QUrl("data:text/plain,import QtQuick%0Aimport AmberMoxel.Kit%0ATracksWindowVisibility { width: 200; height: 150 }"));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().size();
    view.setGeometry(100, 100, 200, 150);
    view.show();
    auto seen = [&] { return view.rootObject()->property("windowVisible").toBool(); };
    EXPECT_TRUE(waitUntil(seen)) << "shown";
    QWindow cover;
    cover.setGeometry(50, 50, 400, 300);
    cover.show();
    EXPECT_TRUE(waitUntil([&] { return !seen(); })) << "covered by another window";
    cover.hide();
    EXPECT_TRUE(waitUntil(seen)) << "uncovered";
}

}  // namespace
}  // namespace moxel
