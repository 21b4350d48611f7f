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
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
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

namespace moxel {
namespace {

// A scene of the kit drawn by the scene graph's hardware path (OpenGL on the desktop's server),
// where clips take the shape they are given.
struct DrawnScene {
    explicit DrawnScene(const QByteArray& body) {
        BrandFonts::registerFonts();
        Kit::registerTypes();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport AmberMoxel.Kit\nRectangle { width: 420; height: 380; color: \"#3050a0\"\n" +
                              body + "\n}",
                          QUrl("qrc:/kit-desktop/Corners.qml"));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        errors = component.errorString();
        if (!root) return;
        window.resize(420, 380);
        root->setParentItem(window.contentItem());
        window.show();
        waitUntil([&] { return window.isExposed(); });
    }
    QImage shot() {
        wait(100);
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }
    QQuickItem* find(const char* name) const { return root ? root->findChild<QQuickItem*>(name) : nullptr; }
    bool app = (desktopApp(), true);  // before the engine
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QString errors;
};

int channelsApart(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Content that reaches a card's or a page's corners is cut there to the paper's rounded shape:
// just inside the bounds' corner, outside the radius, lies what lies behind the card (the desk,
// or the card's shadow on it); just inside the arc, the content. Cards widened or rounded more
// after they were first drawn are cut to their new shape.
TEST(KitDesktopPaperCorners, ContentIsCutToTheRoundedCorners) {
    struct Case {
        const char* name;
        const char* scene;  // a card named "card" holding a red rectangle named "bleed"
        double radius;
        bool topReached;  // whether the content reaches the top corners too
        double widen = 0;  // once drawn, the card is made this much wider
        double reround = 0;  // once drawn, the card's radius is set to this
    };
    const Case cases[] = {
        {"flat card", "PaperCard { objectName: \"card\"; x: 40; y: 40; width: 240; height: 160; radius: 16; lift: 0\n"
                      "  Rectangle { objectName: \"bleed\"; anchors.fill: parent; color: \"#ff0000\" } }",
         16, true},
        {"raised card with a shadow", "PaperCard { objectName: \"card\"; x: 40; y: 40; width: 240; height: 160; radius: 24; lift: 2\n"
                                      "  Rectangle { objectName: \"bleed\"; anchors.fill: parent; color: \"#ff0000\" } }",
         24, true},
        {"selected card", "PaperCard { objectName: \"card\"; x: 40; y: 40; width: 240; height: 160; lift: 0; selected: true\n"
                          "  Rectangle { objectName: \"bleed\"; anchors.fill: parent; color: \"#ff0000\" } }",
         16, true},
        {"page", "PaperPage { objectName: \"card\"; x: 40; y: 40; width: 300; height: 200\n"
                 "  Rectangle { objectName: \"bleed\"; anchors.fill: parent; color: \"#ff0000\" } }",
         18, true},
        {"topic card", "TopicCard { objectName: \"card\"; x: 40; y: 40; width: 300; section: 1\n"
                       "  Rectangle { objectName: \"bleed\"; width: parent.width; height: 80; color: \"#ff0000\" } }",
         16, false},
        {"card widened once drawn", "PaperCard { objectName: \"card\"; x: 40; y: 40; width: 200; height: 160; radius: 16; lift: 0\n"
                                    "  Rectangle { objectName: \"bleed\"; anchors.fill: parent; color: \"#ff0000\" } }",
         16, true, 60},
        {"card rounded more once drawn", "PaperCard { objectName: \"card\"; x: 40; y: 40; width: 200; height: 160; radius: 16; lift: 0\n"
                                         "  Rectangle { objectName: \"bleed\"; anchors.fill: parent; color: \"#ff0000\" } }",
         28, true, 0, 28},
    };
    const QRgb red = qRgb(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnScene scene(c.scene);
        ASSERT_TRUE(scene.root) << scene.errors.toStdString();
        ASSERT_NE(scene.window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software)
            << "the desktop draws with the scene graph's hardware path";
        QQuickItem* card = scene.find("card");
        QQuickItem* bleed = scene.find("bleed");
        ASSERT_TRUE(card && bleed);
        if (c.widen > 0 || c.reround > 0) {
            scene.shot();
            if (c.widen > 0) card->setWidth(card->width() + c.widen);
            if (c.reround > 0) card->setProperty("radius", c.reround);
        }
        const QImage shown = scene.shot();
        bleed->setOpacity(0);  // kept in the layout
        const QImage behind = scene.shot();
        const QRectF bounds = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const double r = c.radius;
        // Each corner: its point of the bounds and the way into the card.
        struct Corner {
            QPointF point;
            double dx, dy;
            bool top;
        };
        const Corner corners[] = {{bounds.topLeft(), 1, 1, true}, {bounds.topRight(), -1, 1, true},
                                  {bounds.bottomLeft(), 1, -1, false}, {bounds.bottomRight(), -1, -1, false}};
        for (const Corner& corner : corners) {
            if (corner.top && !c.topReached) continue;
            // On the corner's diagonal, 2 points outside the arc and 3 points inside it.
            const QPointF centre = corner.point + QPointF(corner.dx * r, corner.dy * r);
            const double out = (r + 2) / std::sqrt(2.0), in = (r - 3) / std::sqrt(2.0);
            const QPoint outside = (centre - QPointF(corner.dx * out, corner.dy * out)).toPoint();
            const QPoint inside = (centre - QPointF(corner.dx * in, corner.dy * in)).toPoint();
            EXPECT_LE(channelsApart(shown.pixel(outside), behind.pixel(outside)), 8)
                << "outside the radius at " << outside.x() << "," << outside.y() << ": content shows";
            EXPECT_LE(channelsApart(shown.pixel(inside), red), 8)
                << "inside the radius at " << inside.x() << "," << inside.y() << ": content cut";
        }
        // Along the edges, away from the corners, the content reaches the bounds (inside the
        // selection ring's 1.5 points).
        const QPoint foot(int(bounds.center().x()), int(bounds.bottom()) - 3);
        EXPECT_LE(channelsApart(shown.pixel(foot), red), 8) << "at the foot";
        if (qEnvironmentVariableIsSet("MOXEL_KIT_SHOTS"))
            shown.save(qEnvironmentVariable("MOXEL_KIT_SHOTS") + "/corners-" + QString(c.name).replace(' ', '-') + ".png");
    }
}

// The rounded clip draws the content itself, not a picture of it: text inside a rounded card is
// drawn as the same text in a card clipped to its bare rectangle, to the pixel.
TEST(KitDesktopPaperCorners, TextInsideStaysAsDrawn) {
    DrawnScene scene("PaperCard { objectName: \"rounded\"; x: 20; y: 40; width: 180; height: 120; radius: 16\n"
                     "  Text { x: 14; y: 20; text: \"Agile quartz\\nfive 15:09\"; font.pixelSize: 15 } }\n"
                     "PaperCard { objectName: \"square\"; x: 220; y: 40; width: 180; height: 120; radius: 16\n"
                     "  Text { x: 14; y: 20; text: \"Agile quartz\\nfive 15:09\"; font.pixelSize: 15 } }");
    ASSERT_TRUE(scene.root) << scene.errors.toStdString();
    QQuickItem* square = scene.find("square");
    ASSERT_TRUE(square);
    QQuickItem* clip = nullptr;
    for (QQuickItem* child : square->childItems())
        if (QString(child->metaObject()->className()).contains("RoundedClip")) clip = child;
    ASSERT_TRUE(clip) << "the card's content holder";
    clip->setProperty("radius", 0);
    const QImage shot = scene.shot();
    const QImage left = shot.copy(QRect(20 + 16, 40 + 16, 180 - 32, 120 - 32));
    const QImage right = shot.copy(QRect(220 + 16, 40 + 16, 180 - 32, 120 - 32));
    EXPECT_EQ(left, right);
    // And there is text to compare.
    int inked = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) inked += qGray(left.pixel(x, y)) < 120;
    EXPECT_GT(inked, 40);
}

}  // namespace
}  // namespace moxel
