// The main window over a real app model, offscreen: the wizard's steps and moves (the step kept
// in the settings, clamped when shown), the frame of each state, the switch to the main view at
// the end, the tabs and the readiness line's way to the Model page, every view loaded without a
// warning, qmllint, and the pictures of each step and of the Model page against the reviewed
// references.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "App/AppModel.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "Design/Palette.h"
#include "Keys/KeyCodes.h"
#include "Inference/ModelWords.h"
#include "Kit/AppImages.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Linux/ManagedPreferences.h"
#include "ModelPage/ModelPageModel.h"
#include "Models/LegalWords.h"
#include "Onboarding/OnboardingModel.h"
#include "Permissions/Permissions.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "support/AppUnderTest.h"
#include "support/ImageDifference.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"
#include "Inference/RemoteSources.h"

namespace moxel {
namespace {

using kittest::Messages;

void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

void useLook(bool dark) {
    DesktopLook look;
    look.dark = dark;
    look.reduceMotion = true;  // still pictures: nothing caught half-way
    KitAppearance::shared().setDesktop(look);
}

// A real app model on a memory store (not started), and its main window.
struct Rig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    explicit Rig(PreferenceTable values = {}) {
        testing::qtApp();
        static bool once = [] {
            BrandFonts::registerFonts();
            Kit::registerTypes();
            return true;
        }();
        (void)once;
        for (auto& [key, value] : values) store->set(value, key);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
    }
    ~Rig() {
        window.reset();
        model.reset();
    }
    QQuickWindow* open() {
        window->open();
        settle();
        return qobject_cast<QQuickWindow*>(window->window());
    }
    OnboardingModel& wizard() { return *window->onboardingModel(); }
    QQuickItem* find(const QString& name) {
        auto* w = qobject_cast<QQuickWindow*>(window->window());
        return w ? find(w->contentItem(), name) : nullptr;
    }
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    bool visible(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QString text(const QString& name) {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString("<no " + name + ">");
    }
};

TEST(FirstRunWizard, ShowsTheStoredStepClampedAndStoresEveryMove) {
    struct Case {
        int stored;
        int shown;
        const char* eyebrow;
        const char* heading;
    } cases[] = {{-1, 0, "Step 1 of 4", "Write ahead of yourself"},
                 {0, 0, "Step 1 of 4", "Write ahead of yourself"},
                 {1, 1, "Step 2 of 4", "Three keys and a semicolon"},
                 {2, 2, "Step 3 of 4", "Get your writing model"},
                 {7, 3, "Step 4 of 4", "Let it work in your apps"}};
    for (const Case& c : cases) {
        Rig rig({{"onboardingStep", PreferenceValue(int64_t(c.stored))}});
        rig.open();
        EXPECT_EQ(rig.wizard().step(), c.shown) << c.stored;
        EXPECT_EQ(rig.text("eyebrow"), c.eyebrow) << c.stored;
        EXPECT_EQ(rig.text("heading"), c.heading) << c.stored;
        // Showing a step changes nothing stored.
        EXPECT_EQ(rig.store->integer("onboardingStep"), c.stored);
    }

    Rig rig;
    rig.open();
    EXPECT_TRUE(rig.visible("welcome-step"));
    EXPECT_FALSE(rig.visible("back"));
    EXPECT_EQ(rig.text("forward"), "Get started");
    rig.wizard().forward();
    settle();
    EXPECT_EQ(rig.store->integer("onboardingStep"), 1);
    EXPECT_TRUE(rig.visible("keys-step"));
    EXPECT_EQ(rig.text("forward"), "Next: Model");
    EXPECT_EQ(rig.text("keys-explanation"), "The copper cursor means Moxel has a guess. Tab takes it, and typing ignores it.");
    // Only finished steps can be gone back to.
    rig.wizard().goTo(2);
    EXPECT_EQ(rig.wizard().step(), 1);
    rig.wizard().goTo(0);
    EXPECT_EQ(rig.wizard().step(), 0);
    rig.wizard().forward();
    rig.wizard().forward();
    settle();
    EXPECT_TRUE(rig.visible("model-step"));
    EXPECT_EQ(rig.text("forward"), "Next: Access");
    rig.wizard().back();
    EXPECT_EQ(rig.store->integer("onboardingStep"), 1);
}

// The forward control's symbol follows its title (the arrow on, the last step's sparkles); Back's
// arrow goes before its word. Neither is read out.
TEST(FirstRunWizard, TheForwardSymbolComesAfterTheTitle) {
    struct Case {
        int step;
        const char* symbol;
    } cases[] = {{0, "chevron.right"}, {1, "chevron.right"}, {2, "chevron.right"}, {3, "sparkles"}};
    for (const Case& c : cases) {
        Rig rig({{"onboardingStep", PreferenceValue(int64_t(c.step))}});
        rig.open();
        QQuickItem* forward = rig.find("forward");
        ASSERT_TRUE(forward) << c.step;
        QQuickItem* title = Rig::find(forward, "title");
        QQuickItem* symbol = Rig::find(forward, "trailingSymbol");
        ASSERT_TRUE(title && symbol) << c.step;
        EXPECT_TRUE(symbol->isVisible()) << c.step;
        EXPECT_EQ(symbol->property("name").toString().toStdString(), c.symbol) << c.step;
        const qreal titleEnd = title->mapToItem(forward, QPointF(title->width(), 0)).x();
        EXPECT_DOUBLE_EQ(symbol->mapToItem(forward, QPointF(0, 0)).x(), titleEnd + 7) << c.step;
        EXPECT_EQ(forward->property("text").toString(), rig.wizard().forwardTitle()) << c.step;
        if (c.step == 0) continue;
        QQuickItem* back = rig.find("back");
        ASSERT_TRUE(back) << c.step;
        QQuickItem* backAfter = Rig::find(back, "trailingSymbol");
        ASSERT_TRUE(backAfter) << c.step;
        EXPECT_FALSE(backAfter->isVisible()) << c.step;
    }
}

TEST(FirstRunWizard, KeysStepNamesTheKeysAsSet) {
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(1))}});
    rig.model->setWordAccept(AcceptKey(14, KeyFlag::control, "\u2303E"));
    rig.open();
    EXPECT_EQ(rig.text("keys-explanation"),
              "The copper cursor means Moxel has a guess. Ctrl+E takes it, and typing ignores it.");
}

TEST(FirstRunWizard, OllamaNeedsAServerAndAModelBeforeGoingOn) {
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(2))}});
    rig.open();
    EXPECT_TRUE(rig.visible("builtin-choice"));
    EXPECT_TRUE(rig.wizard().forwardEnabled());
    rig.wizard().setSourceChoice("ollama");
    settle();
    EXPECT_TRUE(rig.visible("ollama-choice"));
    EXPECT_FALSE(rig.wizard().forwardEnabled());  // nothing connected yet
    rig.wizard().forward();
    EXPECT_EQ(rig.wizard().step(), 2);
    rig.wizard().setSourceChoice("cloud");
    settle();
    EXPECT_TRUE(rig.visible("cloud-choice"));
    EXPECT_FALSE(rig.wizard().forwardEnabled());  // no provider answers yet
    rig.wizard().setSourceChoice("elsewhere");
    EXPECT_EQ(rig.wizard().sourceChoice(), "cloud");
}

// At the wizard's size the built-in choice's step shows whole when it opens: the note under the
// download card is not under the fade nor below the fold, and nothing is left to scroll to.
TEST(FirstRunWizard, TheBuiltInChoiceShowsWholeWithItsNote) {
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(2))}});
    rig.open();
    rig.wizard().choose("quenta-pro-q4");
    settle(10);
    QQuickItem* scroll = rig.find("step-scroll");
    QQuickItem* note = rig.find("model-note");
    ASSERT_TRUE(scroll && note);
    ASSERT_TRUE(note->isVisible());
    const double bottom = note->mapToItem(scroll, QPointF(0, note->height())).y();
    EXPECT_LE(bottom, scroll->height()) << "the note ends " << bottom - scroll->height() << " below the fold";
    EXPECT_FALSE(scroll->property("moreBelow").toBool()) << "the step scrolls, with the note under the fade";
}

// An address the wizard's Ollama card can't use is said over the wizard at once, before the user
// goes on; "OK" takes the alert away and the typed text stays in the field.
TEST(FirstRunWizard, AnOllamaAddressItCannotUseIsSaidAtOnceOnTheModelStep) {
    const QString sentence =
        "Enter an Ollama address on this computer, such as http://localhost:11434. Use localhost, 127.0.0.1, or [::1], "
        "with a port and no path or credentials.";
    for (const char* typed : {"htp:/bad address", "http://example.com:11434", "http://127.0.0.1:11434/api", "localhost"}) {
        Rig rig({{"onboardingStep", PreferenceValue(int64_t(2))}});
        rig.open();
        rig.wizard().setSourceChoice("ollama");
        // Choosing the card asks the saved address at once; the answer comes before the typing.
        const RemoteSources& remote = rig.model->inference().remoteSources();
        for (int round = 0; round < 500 && (remote.ollamaConnecting() || remote.ollamaStatus().empty()); ++round) settle(1);
        ASSERT_FALSE(remote.ollamaConnecting()) << typed;
        QQuickItem* field = rig.find("ollama-address");
        QQuickItem* connect = rig.find("ollama-connect");
        ASSERT_TRUE(field && connect) << typed;
        field->setProperty("text", QString(typed));
        QMetaObject::invokeMethod(connect, "clicked");
        settle();
        EXPECT_TRUE(rig.visible("error-alert")) << typed;
        EXPECT_EQ(rig.text("error-text").toStdString(), sentence.toStdString()) << typed;
        EXPECT_EQ(rig.wizard().step(), 2) << typed;
        rig.window->dismissError();
        settle();
        EXPECT_FALSE(rig.visible("error-alert")) << typed;
        EXPECT_EQ(field->property("text").toString(), QString(typed));
    }
}

// Step three by keys alone: Tab walks the source row, then every field and row that takes input
// in reading order; Return in the address field connects, Space on a model row chooses it, and
// Return then goes on. The cloud provider's fields are reached the same way.
TEST(FirstRunWizard, StepThreeIsDoneByKeysWithOllamaAndTabReachesTheCloudFields) {
    auto ollama = test::writingOllama({" and more"});
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(2))}});
    QQuickWindow* w = rig.open();
    ASSERT_TRUE(w);
    auto press = [&](int key, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &down);
        QCoreApplication::sendEvent(w, &up);
        settle(3);
    };
    // What has the keyboard focus, by the name of the nearest item that has one.
    auto focused = [&]() -> QString {
        for (QQuickItem* item = w->activeFocusItem(); item; item = item->parentItem()) {
            if (!item->objectName().isEmpty() && item->objectName() != "input") return item->objectName();
        }
        return "<none>";
    };
    // The names Tab reaches from the source row, up to `stop`, at most 20.
    auto walk = [&](const QString& stop) {
        QStringList reached;
        for (int i = 0; i < 20 && focused() != stop; ++i) {
            press(Qt::Key_Tab, "\t");
            reached << focused();
        }
        return reached;
    };
    auto waitFor = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) settle(2);
        return done();
    };

    rig.wizard().setSourceChoice("ollama");
    settle(10);
    QQuickItem* choice = rig.find("source-choice");
    ASSERT_TRUE(choice);
    // The source row's last segment, then on.
    QQuickItem* segment = nullptr;
    for (QQuickItem* item = choice->nextItemInFocusChain(true); item && choice->isAncestorOf(item);
         item = item->nextItemInFocusChain(true))
        segment = item;
    ASSERT_TRUE(segment);
    // The first look at the default address has ended (nothing listens there).
    RemoteSources& remote = rig.model->inference().remoteSources();
    ASSERT_TRUE(waitFor([&] { return !remote.ollamaConnecting(); }));
    segment->forceActiveFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(walk("ollama-connect").join(" > ").toStdString(), "ollama-address > ollama-connect");

    // Return in the address field connects to what was typed there.
    press(Qt::Key_Backtab);
    ASSERT_EQ(focused().toStdString(), "ollama-address");
    QQuickItem* input = w->activeFocusItem();
    input->setProperty("text", QString::fromStdString(ollama->base()));
    EXPECT_FALSE(rig.wizard().forwardEnabled());
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(rig.wizard().step(), 2);
    ASSERT_TRUE(waitFor([&] { return rig.find("ollama-model-moxel-writer:1b") != nullptr; }))
        << rig.text("ollama-status").toStdString();
    // The model's row is next after "Connect"; Space chooses it, Return goes on.
    EXPECT_EQ(walk("ollama-model-moxel-writer:1b").join(" > ").toStdString(),
              "ollama-connect > ollama-model-moxel-writer:1b");
    press(Qt::Key_Space, " ");
    ASSERT_TRUE(waitFor([&] { return rig.wizard().forwardEnabled(); }));
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(rig.wizard().step(), 3);

    // The cloud provider: its menu, the key field and the consent switch, in that order.
    rig.model->setOnboardingStep(2);
    rig.wizard().setSourceChoice("cloud");
    settle(10);
    choice = rig.find("source-choice");
    segment = nullptr;
    for (QQuickItem* item = choice->nextItemInFocusChain(true); item && choice->isAncestorOf(item);
         item = item->nextItemInFocusChain(true))
        segment = item;
    ASSERT_TRUE(segment);
    segment->forceActiveFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(walk("cloud-consent").join(" > ").toStdString(), "cloud-provider > cloud-key > cloud-consent");
}

TEST(FirstRunWizard, LastStepOffersSkipUntilAccessIsReadyAndSkipFinishes) {
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(3))}});
    QQuickWindow* w = rig.open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(rig.visible("access-step"));
    EXPECT_TRUE(rig.visible("skip"));
    EXPECT_EQ(rig.text("forward"), "Open Scratchpad");
    EXPECT_FALSE(rig.find("forward")->isEnabled());
    EXPECT_EQ(rig.text("access-status"), "Waiting for Accessibility. The scratchpad works without it.");
    // The wizard's frame is fixed.
    EXPECT_EQ(w->size(), QSize(860, 600));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    const QRect before = w->geometry();

    rig.wizard().finish();
    settle();
    EXPECT_TRUE(rig.model->onboardingComplete());
    EXPECT_TRUE(rig.store->boolValue("onboardingComplete"));
    EXPECT_TRUE(rig.visible("main-view"));
    EXPECT_FALSE(rig.find("onboarding"));
    // The main size around the same top edge and horizontal centre; resizable now.
    EXPECT_EQ(w->size(), QSize(1200, 780));
    EXPECT_EQ(w->geometry().top(), before.top());
    EXPECT_NEAR(w->x() + w->width() / 2, before.x() + before.width() / 2, 2);  // the platform may nudge it
    EXPECT_EQ(w->maximumSize(), QSize(4000, 3000));
    // The wizard ends on the Write tab; its frame is remembered from now on.
    EXPECT_EQ(rig.model->tab(), MainTab::write);
    EXPECT_TRUE(rig.store->array(AppSettings::mainWindowFrameKey).has_value());
    // The stored step is not reset.
    EXPECT_EQ(rig.store->integer("onboardingStep"), 3);
}

// The Access step speaks of what an X11 session gives, not of a screen recording permission.
TEST(FirstRunWizard, AccessStepNamesScreenReading) {
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(3))}});
    QQuickWindow* w = rig.open();
    ASSERT_TRUE(w);
    QStringList texts{rig.wizard().property("accessStatus").toString()};
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (QByteArray(item->metaObject()->className()).startsWith("QQuickText")) texts << item->property("text").toString();
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(w->contentItem());
    const QString all = texts.join("\n");
    EXPECT_TRUE(all.contains("Screen reading")) << all.toStdString();
    for (const char* macWord : {"Screen Recording", "screen capture", "Screen capture"})
        EXPECT_FALSE(all.contains(macWord)) << macWord << " in:\n" << all.toStdString();
}

// Beside the status line stand five applications suggestions reach, greyed while Accessibility is
// off, and hidden from the accessibility bus.
TEST(FirstRunWizard, AccessStepShowsTheApplicationsGreyedUntilAccessibilityIsOn) {
    Rig rig({{"onboardingStep", PreferenceValue(int64_t(3))}});
    ASSERT_TRUE(rig.open());
    ASSERT_FALSE(rig.model->permissions().accessibilityGranted());
    QQuickItem* cluster = rig.find("app-cluster");
    ASSERT_TRUE(cluster);
    EXPECT_TRUE(cluster->isVisible());
    QList<QQuickItem*> icons;
    for (QQuickItem* child : cluster->childItems())
        if (child->inherits("moxel::AppIcon")) icons << child;
    ASSERT_EQ(icons.size(), 5);
    EXPECT_EQ(OnboardingModel::clusterApps().size(), 5);
    for (QQuickItem* icon : icons) {
        EXPECT_TRUE(icon->property("greyed").toBool());
        EXPECT_DOUBLE_EQ(icon->opacity(), 0.4);
        EXPECT_DOUBLE_EQ(icon->scale(), 0.88);
        EXPECT_EQ(icon->width(), 22);
    }
    // The status line stands beside the icons, above the permission rows.
    QQuickItem* status = rig.find("access-status");
    QQuickItem* rows = rig.find("access-rows");
    ASSERT_TRUE(status && rows);
    EXPECT_LT(status->mapToScene({0, 0}).y(), rows->mapToScene({0, 0}).y());
    EXPECT_GT(status->mapToScene({0, 0}).x(), cluster->mapToScene({0, 0}).x() + 5 * 22);
}

// Every control that Tab reaches in the wizard's steps and on the Model page draws the keyboard
// focus while it has it.
TEST(FirstRunWizard, EveryControlTabReachesShowsFocus) {
    Rig rig;
    QQuickWindow* w = rig.open();
    ASSERT_TRUE(w);
    // A ring: the kit's focus ring, or an outline drawn in the focus colour.
    const QColor focus = Palette::colour(Palette::Name::focusRing).resolve(Palette::Look::light);
    auto isRing = [&](QQuickItem* item) {
        if (item->objectName() == "focusRing") return true;
        QObject* border = item->property("border").value<QObject*>();
        return border && border->property("width").toDouble() > 0 && border->property("color").value<QColor>() == focus;
    };
    QStringList bare;
    int reached = 0;
    auto tabThrough = [&](const QString& where) {
        settle(20);
        QQuickItem* first = w->contentItem()->nextItemInFocusChain(true);
        QQuickItem* item = first;
        for (int i = 0; item && i < 80; ++i) {
            item->forceActiveFocus(Qt::TabFocusReason);
            settle();
            bool shown = false;
            std::function<void(QQuickItem*)> look = [&](QQuickItem* from) {
                if (isRing(from) && from->isVisible())
                    for (QQuickItem* up = w->activeFocusItem(); up; up = up->parentItem())
                        if (up == from->parentItem()) shown = true;
                for (QQuickItem* child : from->childItems()) look(child);
            };
            look(w->contentItem());
            if (!shown)
                bare << where + ": " + item->metaObject()->className() + " \"" + item->property("Accessible.name").toString() +
                            item->objectName() + "\"";
            ++reached;
            item = item->nextItemInFocusChain(true);
            if (item == first) break;
        }
    };
    for (int step = 0; step < 4; ++step) {
        rig.model->setOnboardingStep(step);
        if (step == 2)
            for (const char* source : {"ollama", "cloud", "builtIn"}) {
                rig.wizard().setSourceChoice(source);
                tabThrough(QString("step 3, ") + source);
            }
        else
            tabThrough(QString("step %1").arg(step + 1));
    }
    rig.wizard().finish();
    settle();
    rig.window->chooseModel();
    for (const char* source : {"ollama", "cloud", "builtIn"}) {
        rig.window->modelPageModel()->setBrowserSource(source);
        tabThrough(QString("Model page, ") + source);
    }
    EXPECT_GE(reached, 20);
    EXPECT_TRUE(bare.isEmpty()) << bare.join("\n").toStdString();
}

// Nothing in the wizard is cut off, at the default text size and with every text half again as
// large: no text is elided, none runs past the box that clips it (a scrolling area may hold more
// than it shows, but not wider) or past the model card it belongs to, and the two model cards
// stand equally tall.
TEST(FirstRunWizard, NoTextIsCutAtOneAndAHalfTimesTheTextSize) {
    // Under Reduce Motion every step's content stands in place at once: none is passed over
    // while it is still fading in.
    kittest::useLook(0, true);
    for (double scale : {1.0, 1.5}) {
        Rig rig;
        QQuickWindow* w = rig.open();
        ASSERT_TRUE(w);
        QStringList cut;
        auto check = [&](const QString& where) {
            settle(20);
            std::function<void(QQuickItem*)> grow = [&](QQuickItem* item) {
                if (scale != 1.0 && QByteArray(item->metaObject()->className()).startsWith("QQuickText") &&
                    !QByteArray(item->metaObject()->className()).startsWith("QQuickTextInput") &&
                    !item->property("grownForTest").toBool()) {
                    item->setProperty("grownForTest", true);
                    QFont f = item->property("font").value<QFont>();
                    if (f.pixelSize() > 0) f.setPixelSize(int(std::round(f.pixelSize() * scale)));
                    else f.setPointSizeF(f.pointSizeF() * scale);
                    item->setProperty("font", f);
                }
                for (QQuickItem* child : item->childItems()) grow(child);
            };
            grow(w->contentItem());
            settle(20);
            QStringList found;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible() || item->opacity() == 0) return;
                const QByteArray type = item->metaObject()->className();
                if (type.startsWith("QQuickText") && !type.startsWith("QQuickTextInput") &&
                    !item->property("text").toString().isEmpty()) {
                    const QString name = where + ": \"" + item->property("text").toString().left(40) + "\"";
                    // A sample line of typing gives up its typed text's start, as a field scrolls,
                    // to keep its caret and guess in sight: that is no cut.
                    const bool sampleTyping = item->parentItem() && item->parentItem()->property("typedItem").value<QObject*>() == item;
                    if (item->property("truncated").toBool() && !sampleTyping) found << name + " is elided";
                    const QRectF ink = item->mapRectToScene(QRectF(0, 0, std::max(item->width(), item->property("contentWidth").toDouble()),
                                                                  std::max(item->height(), item->property("contentHeight").toDouble())));
                    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
                        const QRectF area = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
                        const bool scrolls = up->inherits("QQuickFlickable") || up->property("flickable").isValid();
                        if (up->clip() && (scrolls ? (ink.left() < area.left() - 1 || ink.right() > area.right() + 1)
                                                   : !area.adjusted(-1, -1, 1, 1).contains(ink)))
                            found << name + " runs past " + up->metaObject()->className() + " " + up->objectName();
                        if (up->clip() && scrolls && ink.bottom() > area.bottom() + 1 &&
                            !up->property("moreBelow").toBool() &&
                            !(up->parentItem() && up->parentItem()->property("moreBelow").toBool()))
                            found << name + " is hidden below a scrolling area with no sign that it scrolls";
                        if (up->objectName().startsWith("model-card-") && !area.adjusted(-1, -1, 1, 1).contains(ink))
                            found << name + " runs past its card";
                    }
                }
                for (QQuickItem* child : item->childItems()) walk(child);
            };
            // Frames lay out what the grown texts moved (nested columns settle one pass at a time,
            // and a step's entrance moves on the window's frames): what is cut is judged once
            // the layout stands, or after a few seconds of frames.
            QElapsedTimer waited;
            waited.start();
            do {
                w->grabWindow();
                settle(5);
                found.clear();
                walk(w->contentItem());
            } while (!found.isEmpty() && waited.elapsed() < 3000);
            cut << found;
        };
        for (int step = 0; step < 4; ++step) {
            rig.model->setOnboardingStep(step);
            check(QString("%1× step %2").arg(scale).arg(step + 1));
        }
        rig.model->setOnboardingStep(2);
        settle(20);
        QQuickItem* first = rig.find("model-card-" + rig.wizard().property("writingModels").toList().value(0).toMap().value("id").toString());
        QQuickItem* second = rig.find("model-card-" + rig.wizard().property("writingModels").toList().value(1).toMap().value("id").toString());
        ASSERT_TRUE(first && second);
        EXPECT_DOUBLE_EQ(first->height(), second->height()) << scale << "×";
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    }
    kittest::useLook(0);
}

TEST(MainWindowFrame, SwitchKeepsTopEdgeAndCentre) {
    EXPECT_EQ(MainWindow::switched(QRect(100, 900, 860, 600), 1200, 780), QRect(-70, 900, 1200, 780));
    EXPECT_EQ(MainWindow::switched(QRect(0, 0, 1200, 780), 860, 600), QRect(170, 0, 860, 600));
}

TEST(MainWindowFrame, MainWindowReopensAtItsRememberedFrame) {
    Rig rig({{"onboardingComplete", PreferenceValue(true)},
             {AppSettings::mainWindowFrameKey, PreferenceValue(PreferenceList{PreferenceValue(int64_t(40)), PreferenceValue(int64_t(50)),
                                                                   PreferenceValue(int64_t(1000)),
                                                                   PreferenceValue(int64_t(700))})}});
    QQuickWindow* w = rig.open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->geometry(), QRect(40, 50, 1000, 700));
    EXPECT_EQ(w->minimumSize(), QSize(960, 640));
}

TEST(MainView, TabsShowTheirPagesAndChooseAModelOpensTheModelPage) {
    Rig rig({{"onboardingComplete", PreferenceValue(true)}});
    rig.open();
    EXPECT_TRUE(rig.visible("main-header"));
    EXPECT_TRUE(rig.visible("write-page"));
    EXPECT_TRUE(rig.visible("main-menu-slot") || rig.find("main-menu-slot"));
    EXPECT_EQ(rig.window->readiness(), rig.model->readinessText());
    // No model is chosen in a fresh store: the readiness line asks for one.
    if (rig.window->noModel()) {
        EXPECT_TRUE(rig.visible("choose-model"));
        QMetaObject::invokeMethod(rig.window.get(), "chooseModel");
    } else {
        rig.window->chooseModel();
    }
    settle();
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);
    EXPECT_TRUE(rig.visible("model-page"));
    // The page opens on the source that answers: the built-in models with their upkeep.
    EXPECT_TRUE(rig.visible("active-model-status"));
    EXPECT_TRUE(rig.visible("inference-source"));
    EXPECT_TRUE(rig.visible("built-in-section"));
    EXPECT_TRUE(rig.visible("model-upkeep"));
    EXPECT_FALSE(rig.visible("ollama-section"));
    EXPECT_FALSE(rig.visible("cloud-section"));
    EXPECT_EQ(rig.text("section-title"), "Model");

    // Every tab shows its page.
    ASSERT_TRUE(rig.window->showTab("home"));
    settle();
    EXPECT_TRUE(rig.visible("home-page"));
    ASSERT_TRUE(rig.window->showTab("templates"));
    settle();
    EXPECT_TRUE(rig.visible("templates-tab"));
    ASSERT_TRUE(rig.window->showTab("settings"));
    settle();
    EXPECT_TRUE(rig.visible("settings-page"));
    EXPECT_FALSE(rig.window->showTab("Settings")) << "tabs are named by their routes";
    EXPECT_EQ(rig.window->tabName(), "settings");
    // A click on a tab changes no section.
    rig.model->show(Destination{MainTab::settings, SettingsSection::apps, {}, {}});
    rig.window->showTab("home");
    rig.window->showTab("settings");
    EXPECT_EQ(rig.model->settingsSection, SettingsSection::apps);
    // An error comes up as an alert; OK clears it, and the same text again shows it again.
    rig.model->setErrorMessage(std::string("The model could not start."));
    settle();
    EXPECT_TRUE(rig.visible("error-alert"));
    EXPECT_EQ(rig.text("error-text"), "The model could not start.");
    rig.window->dismissError();
    settle();
    EXPECT_FALSE(rig.visible("error-alert"));
    EXPECT_FALSE(rig.model->errorMessage().has_value());
    // Without a model the switch can't be used.
    EXPECT_FALSE(rig.window->switchEnabled());
    EXPECT_EQ(rig.window->switchHelp(), "Choose a model to turn suggestions on");
}

TEST(FirstRunWizard, AgreementOnTheWelcomeStepOnlyAndTheChosenModelsTerms) {
    Rig rig;
    rig.open();
    QQuickItem* agreement = rig.find("agreement");
    ASSERT_NE(agreement, nullptr);
    EXPECT_TRUE(rig.visible("agreement"));
    EXPECT_EQ(agreement->property("markdown").toString().toStdString(), LegalWords::agreement());
    rig.wizard().forward();
    settle();
    EXPECT_FALSE(rig.visible("agreement"));
    rig.wizard().forward();
    settle();
    // The chosen built-in model's terms line, while it is not downloaded.
    const std::string choice = rig.wizard().choiceID().toStdString();
    std::optional<std::string> terms;
    for (const BuiltInModel& m : rig.model->inference().catalogue())
        if (m.id == choice) terms = LegalWords::gemma(m);
    EXPECT_EQ(rig.wizard().termsLine().toStdString(), terms.value_or(""));
    EXPECT_EQ(rig.visible("terms-line"), terms.has_value());
}

TEST(MainView, CompanyChipShowsTheManagedMembershipAndOpensYourCompany) {
    const PreferenceTable member{{"lid", PreferenceValue("m-1")}, {"org", PreferenceValue("larkspur & co")}};
    struct Case {
        const char* what;
        bool forced;
        PreferenceTable value;
        const char* name;
    } cases[] = {
        {"managed", true, member, "larkspur & co"},
        {"the user's own file", false, member, ""},
        {"no membership id", true, {{"org", PreferenceValue("No Id")}}, ""},
        {"no organisation", true, {{"lid", PreferenceValue("m-2")}}, ""},
    };
    for (const Case& c : cases) {
        Rig rig({{"onboardingComplete", PreferenceValue(true)}, {AppSettings::companyMembershipKey, PreferenceValue(c.value)}});
        if (c.forced) rig.store->setForced({AppSettings::companyMembershipKey});
        rig.open();
        EXPECT_EQ(rig.window->companyName().toStdString(), c.name) << c.what;
        EXPECT_EQ(rig.visible("company-chip"), std::string(c.name) != "") << c.what;
        if (std::string(c.name).empty()) continue;
        EXPECT_EQ(rig.find("company-chip")->property("name").toString().toStdString(), c.name);
        rig.window->openCompany();
        EXPECT_EQ(rig.model->tab(), MainTab::settings);
        EXPECT_EQ(rig.model->settingsSection, SettingsSection::company);
    }
}

// A membership the administrator changes while the program runs is followed: each change of the
// managed file reads it again whole; a bad reading keeps the membership before it.
TEST(MainView, TheCompanyChipFollowsTheAdministratorsFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("moxel-managed-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "managed.json";
    // Written as an administrator's tool does: whole, then put in the file's place.
    auto write = [&](const std::string& text) {
        std::ofstream(folder / "managed.json.new", std::ios::binary | std::ios::trunc) << text;
        std::filesystem::rename(folder / "managed.json.new", file);
    };
    const PreferenceTable member{{"lid", PreferenceValue("m-1")}, {"org", PreferenceValue("larkspur & co")}};
    Rig rig({{"onboardingComplete", PreferenceValue(true)}, {AppSettings::companyMembershipKey, PreferenceValue(member)}});
    rig.store->setForced({AppSettings::companyMembershipKey});
    CompanyMembershipWatch watch(*rig.store, file);
    rig.open();
    ASSERT_TRUE(rig.visible("company-chip"));

    // The file's change alone brings the new name to the chip.
    write(R"({"companyMembership": {"lid": "m-2", "org": "Harbour"}})");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rig.window->companyName() != "Harbour" && std::chrono::steady_clock::now() < until) settle(1);
    EXPECT_EQ(rig.window->companyName(), "Harbour");
    settle();
    EXPECT_EQ(rig.find("company-chip")->property("name").toString(), "Harbour");

    using Outcome = CompanyMembershipWatch::Outcome;
    struct Case {
        const char* what;
        std::optional<std::string> text;  // nothing: the file taken away
        Outcome outcome;
        const char* name;
    } cases[] = {
        {"damaged", std::string(R"({"companyMembership": {"lid": )"), Outcome::kept, "Harbour"},
        {"empty", std::string(""), Outcome::kept, "Harbour"},
        {"the same again", std::string(R"({"companyMembership": {"lid": "m-2", "org": "Harbour"}})"), Outcome::unchanged, "Harbour"},
        {"whole, with no membership", std::string(R"({"otherSetting": true})"), Outcome::followed, ""},
        {"a membership again", std::string(R"({"companyMembership": {"lid": "m-3", "org": "Quay"}})"), Outcome::followed, "Quay"},
        {"a membership that is not a table", std::string(R"({"companyMembership": "Quay"})"), Outcome::followed, ""},
        {"a membership with no organisation", std::string(R"({"companyMembership": {"lid": "m-4"}})"), Outcome::followed, ""},
        {"back", std::string(R"({"companyMembership": {"lid": "m-3", "org": "Quay"}})"), Outcome::followed, "Quay"},
        {"taken away", std::nullopt, Outcome::followed, ""},
    };
    for (const Case& c : cases) {
        if (c.text) write(*c.text);
        else std::filesystem::remove(file);
        EXPECT_EQ(watch.reread(), c.outcome) << c.what;
        EXPECT_EQ(rig.window->companyName().toStdString(), c.name) << c.what;
        // The chip fades in or out.
        const bool shown = std::string(c.name) != "";
        const auto faded = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rig.visible("company-chip") != shown && std::chrono::steady_clock::now() < faded) settle(1);
        EXPECT_EQ(rig.visible("company-chip"), shown) << c.what;
        const auto company = CompanyMembershipSource::company(*rig.store);
        EXPECT_EQ(company ? company->org.value_or("") : "", c.name) << c.what;
    }
    std::filesystem::remove_all(folder);
}

// The mark shows the name's whole first character, upper-cased where it has an upper case.
TEST(MainView, CompanyMarkShowsTheWholeFirstCharacter) {
    struct Case {
        const char* name;
        const char* initial;
    } cases[] = {{"larkspur & co", "L"},
                 {"e\u0301cole du nord", "E\u0301"},
                 {"\u00e9tudes", "\u00c9"},
                 {"\U0001F469\u200D\U0001F4BB studio", "\U0001F469\u200D\U0001F4BB"},
                 {"\U0001F44D\U0001F3FD thumbs", "\U0001F44D\U0001F3FD"},
                 {"\U0001F1EC\U0001F1E7 Ltd", "\U0001F1EC\U0001F1E7"},
                 {"", ""}};
    kittest::Scene scene(QUrl("qrc:/ambermoxel/MainView/qml/CompanyMark.qml"), {40, 40});
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    for (const Case& c : cases) {
        scene.item()->setProperty("name", QString::fromUtf8(c.name));
        EXPECT_EQ(scene.find("company-initial")->property("text").toString(), QString::fromUtf8(c.initial)) << c.name;
    }
}

TEST(MainView, CompanyPolicyReadsItsSwitchesOverTheOpenPolicy) {
    MemoryPreferences store;
    store.set(PreferenceValue(PreferenceTable{
                  {"lid", PreferenceValue("m-3")},
                  {"policy", PreferenceValue(PreferenceTable{
                                 {"personalTemplates", PreferenceValue(false)},
                                 {"teamWinsClashes", PreferenceValue(true)},
                                 {"iCloudSync", PreferenceValue("no")},  // not a switch: counts as off
                                 {"allowedExtensions", PreferenceValue(std::vector<std::string>{"app.one"})}})}}),
              AppSettings::companyMembershipKey);
    store.setForced({AppSettings::companyMembershipKey});
    const auto membership = CompanyMembershipSource::read(store);
    ASSERT_TRUE(membership.has_value());
    EXPECT_EQ(membership->lid, "m-3");
    EXPECT_EQ(membership->org, std::nullopt);
    CompanyPolicy expected = CompanyPolicy::open();
    expected.personalTemplates = false;
    expected.teamWinsClashes = true;
    expected.iCloudSync = false;
    expected.allowedExtensions = std::vector<std::string>{"app.one"};
    EXPECT_EQ(membership->policy, expected);
    // It sets the computer up but names no company: no chip.
    EXPECT_EQ(CompanyMembershipSource::company(store), std::nullopt);
}

// The README's company line, written into an administrator's file as it stands, is read.
TEST(MainView, TheReadmeCompanyLineIsTheOneItReads) {
    std::ifstream readme(moxel::test::sourceDir() + "/README.md");
    std::stringstream all;
    all << readme.rdbuf();
    const std::string text = all.str();
    const std::size_t at = text.find("`\"companyMembership\"");
    ASSERT_NE(at, std::string::npos);
    const std::string line = text.substr(at + 1, text.find('`', at + 1) - at - 1);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("moxel-company-readme-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "managed.json") << "{\n  " << line << "\n}\n";
    ManagedPreferences managed(folder / "preferences.json", folder / "managed.json");
    const auto company = CompanyMembershipSource::company(managed);
    ASSERT_TRUE(company.has_value()) << line;
    EXPECT_EQ(company->lid, "larkspur-2291");
    EXPECT_EQ(company->org, "Larkspur & Co");
    // The same line in the user's own file does nothing.
    ManagedPreferences user(folder / "managed.json", folder / "none.json");
    EXPECT_EQ(CompanyMembershipSource::company(user), std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST(ModelTexts, SizesAndUnreachableHub) {
    struct Size {
        int64_t bytes;
        const char* text;
    } sizes[] = {{512, "512 bytes"}, {1'500, "2 KB"}, {812'000'000, "812 MB"}, {1'234'000'000, "1.23 GB"}, {16'000'000'000, "16 GB"}};
    for (const Size& s : sizes) EXPECT_EQ(ModelWords::sizeText(s.bytes), s.text) << s.bytes;
    struct Problem {
        const char* text;
        bool unreachable;
    } problems[] = {{"Couldn't connect to server", true},
                    {"Could not resolve host: huggingface.co", true},
                    {"The download timed out", true},
                    {"Couldn\u2019t download, try again", true},
                    {"Connection lost", true},
                    {"Can\u2019t find the download server", true},
                    {"Can\u2019t reach the download server", true},
                    {"Not enough disk space", false},
                    {"Failed its check, download again", false},
                    {"Download failed, try again", false}};
    for (const Problem& p : problems) EXPECT_EQ(ModelWords::unreachable(p.text), p.unreachable) << p.text;
}

// Every step, every source of the model step and every tab, drawn in light and dark: no warning
// while any of it loads or draws.
TEST(FirstRunViews, EveryViewLoadsWithoutAWarning) {
    Messages messages;
    for (bool dark : {false, true}) {
        useLook(dark);
        Rig rig;
        QQuickWindow* w = rig.open();
        ASSERT_TRUE(w);
        for (int step = 0; step < 4; ++step) {
            rig.model->setOnboardingStep(step);
            settle();
            w->grabWindow();
            if (step == 2)
                for (const char* source : {"ollama", "cloud", "builtIn"}) {
                    rig.wizard().setSourceChoice(source);
                    settle();
                    w->grabWindow();
                }
        }
        rig.wizard().finish();
        settle();
        for (int tab = 0; tab < rig.window->tabTitles().size(); ++tab) {
            rig.window->setTab(tab);
            settle();
            w->grabWindow();
        }
        // Each section of the Model page.
        rig.window->chooseModel();
        for (const char* source : {"ollama", "cloud", "builtIn"}) {
            rig.window->modelPageModel()->setBrowserSource(source);
            settle();
            w->grabWindow();
        }
    }
    useLook(false);
    // The offscreen platform's own notes on window calls it can't carry out are not the views'.
    QStringList views;
    for (const QString& m : messages.all())
        if (!m.startsWith("This plugin does not support") && !m.startsWith("QStandardPaths:")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

TEST(FirstRunViews, QmlLintFindsNothing) {
    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    for (const char* folder : {"Onboarding/qml", "MainView/qml", "ModelPage/qml", "Shell/qml", "Permissions/qml"}) {
        QDirIterator it(QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/" + folder, {"*.qml"}, QDir::Files);
        while (it.hasNext()) files << it.next();
    }
    ASSERT_GE(files.size(), 25);
    // The models come from C++ as context objects and have no type description for the linter.
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable", "--alias", "disable"};
    QProcess process;
    process.start(lint, args + files);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// Each wizard step and the Model page in light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(FirstRunLook, StepsAndModelPageLookAsReviewed) {
    const char* steps[] = {"welcome", "keys", "model", "access"};
    // The access step's applications as on a computer with none of them installed, so the
    // picture does not depend on what this one has.
    AppImages& images = AppImages::shared();
    const auto lookUp = images.lookUp;
    images.lookUp = [](const std::string&, int side) { return AppImages::fromDesktop("", side); };
    for (bool dark : {false, true}) {
        useLook(dark);
        Rig rig;
        QQuickWindow* w = rig.open();
        ASSERT_TRUE(w);
        std::vector<std::pair<QString, QImage>> shots;
        for (int step = 0; step < 4; ++step) {
            rig.model->setOnboardingStep(step);
            settle(20);
            shots.emplace_back(QString("%1-%2.png").arg(steps[step], dark ? "dark" : "light"),
                               w->grabWindow().convertToFormat(QImage::Format_RGB32));
        }
        rig.wizard().finish();
        settle();
        rig.window->chooseModel();
        settle(20);
        shots.emplace_back(QString("model-page-%1.png").arg(dark ? "dark" : "light"),
                           w->grabWindow().convertToFormat(QImage::Format_RGB32));
        for (const auto& [file, shot] : shots) {
            ASSERT_FALSE(shot.isNull()) << file.toStdString();
            const QString path = QString(MOXEL_FIRSTRUN_REFERENCES) + "/" + file;
            EXPECT_TRUE(testing::looksAsReviewed(shot, path));
        }
    }
    useLook(false);
    images.lookUp = lookUp;
}

}  // namespace
}  // namespace moxel
