// Every permission sentence per state, the settings path, the row and action titles, the
// privacy note, and every permission view loading and following its model.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>

#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "PermissionFakes.h"
#include "Permissions/AccessCopy.h"
#include "Permissions/PermissionPrivacyNote.h"
#include "Permissions/PermissionRowsModel.h"

namespace moxel::testing {
namespace {

using S = AppAccessState;
using Probe = AccessibilityEvidence::Probe;
const std::string nbsp = "\u00A0";

// Matches don't overlap: the search resumes after the whole of the last match, so "aa" is found
// twice in "aaaa". `part` must not be empty, since its length is what moves the search on.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// `place` joins the names with arrows. Spaces inside a name and the space before an arrow are
// no-break; the one after an arrow is ordinary, so "Privacy & Security" stays whole and a line can
// wrap only once an arrow has closed the name before it.
TEST(AccessCopyWording, PlaceKeepsNamesWholeAndBreaksOnlyAfterArrows) {
    EXPECT_EQ(AccessCopy::place({"Settings", "Privacy & Security", "Screen Capture"}),
              "Settings" + nbsp + "→ Privacy" + nbsp + "&" + nbsp + "Security" + nbsp + "→ Screen" + nbsp + "Capture");
    std::string sentence = AccessCopy::turnOn(PrivacyList::accessibility);
    EXPECT_EQ(sentence, "Turn on assistive technologies for this session in Settings" + nbsp + "→ Accessibility.");
    // The two counts belong together: one arrow in all, and one arrow with a no-break space before
    // it and a plain space after it. Equal counts mean that no arrow is spaced in another way.
    EXPECT_EQ(count(sentence, "→"), 1u);
    EXPECT_EQ(count(sentence, nbsp + "→ "), 1u);
    EXPECT_EQ(AccessCopy::screenRecordingList(), "screen reading");
}

TEST(AccessCopyWording, StatusDetailForEveryState) {
    // Taken from `AccessCopy` rather than typed out, because its exact wording is pinned in the
    // test above. Here it matters only that waiting and switched off both give this same sentence.
    const std::string turnOn = AccessCopy::turnOn(PrivacyList::accessibility);
    const std::string allowAgain =
        "Your desktop isn’t letting this copy in, though accessibility may look switched on. "
        "Allow Again switches it off and on for this session.";
    const std::string byHand =
        "If it still won’t switch on, your session has no accessibility bus: install at-spi2-core, press Open "
        "Settings, turn on assistive technologies, then sign in again.";
    // The bool is the by-hand flag. In this table it decides the sentence for `unavailable` only:
    // false offers Allow Again, true gives the manual steps. `ready` has no sentence with either
    // value, hence `nullopt` rather than an empty string.
    const std::tuple<S, bool, std::optional<std::string>> cases[] = {
        {S::checking, false, "Checking Accessibility and keyboard access."},
        {S::needsApproval, false, "Suggestions work only in the scratchpad until you allow Accessibility."},
        {S::waiting, false, turnOn},
        {S::switchedOff, true, turnOn},
        {S::unavailable, false, allowAgain},
        {S::unavailable, true, byHand},
        {S::keyboardUnavailable, false, "Reopen Amber Moxel once so it can connect to your keyboard."},
        {S::ready, false, std::nullopt},
        {S::ready, true, std::nullopt},
    };
    for (const auto& [state, hand, expected] : cases)
        EXPECT_EQ(AccessCopy::statusDetail(state, hand), expected) << name(state) << hand;
    // Guards the literal in this test: were its apostrophe retyped as a plain one here and in the
    // copy alike, the comparisons above would still pass, and this line would not.
    EXPECT_NE(allowAgain.find("\u2019"), std::string::npos);  // typographic apostrophe
}

TEST(AccessCopyWording, RowTitlesAndDetailsByState) {
    // The by-hand flag picks between two titles for `unavailable`: "Open Settings" when it is set,
    // "Allow Again…" when it is not. `ready` still has a title, the same one as before any
    // request.
    const std::tuple<S, bool, const char*> titles[] = {
        {S::checking, false, "Allow…"},       {S::needsApproval, false, "Allow…"},
        {S::ready, false, "Allow…"},          {S::waiting, false, "Open Again"},
        {S::switchedOff, false, "Open Settings"}, {S::unavailable, true, "Open Settings"},
        {S::unavailable, false, "Allow Again…"},  {S::keyboardUnavailable, false, "Reopen App"},
    };
    for (const auto& [state, hand, title] : titles)
        EXPECT_EQ(PermissionRowsModel::actionTitle(state, hand).toStdString(), title) << name(state);

    const std::string reads =
        "Reads the text field you’re typing in and inserts what you accept. Needed outside the scratchpad.";
    // These five states share one description of what the permission is for. The accessibility
    // text is compared whole, while for screen recording only a fragment is looked for, so the
    // rest of that sentence can change without breaking this test.
    for (S state : {S::checking, S::needsApproval, S::waiting, S::keyboardUnavailable, S::ready}) {
        EXPECT_EQ(PermissionRowsModel::accessibilityDetail(state, false).toStdString(), reads);
        EXPECT_NE(PermissionRowsModel::screenRecordingDetail(state, false).toStdString().find("Lines each suggestion"),
                  std::string::npos);
    }
    // Once switched off, a row swaps its description for the way back, and each row must name its
    // own privacy list rather than the other's.
    EXPECT_EQ(PermissionRowsModel::accessibilityDetail(S::switchedOff, false).toStdString(),
              AccessCopy::turnOn(PrivacyList::accessibility));
    EXPECT_EQ(PermissionRowsModel::screenRecordingDetail(S::switchedOff, false).toStdString(),
              AccessCopy::turnOn(PrivacyList::screenRecording));
    // The optional can be dereferenced because `unavailable` has a sentence with either flag, as
    // the status table above pins.
    EXPECT_EQ(PermissionRowsModel::accessibilityDetail(S::unavailable, true).toStdString(),
              *AccessCopy::statusDetail(S::unavailable, true));
    // Pins no wording, only that the by-hand flag changes what the screen recording row says.
    EXPECT_NE(PermissionRowsModel::screenRecordingDetail(S::unavailable, false),
              PermissionRowsModel::screenRecordingDetail(S::unavailable, true));
}

// The recipient changes the note's ending. With none it promises that nothing leaves the computer;
// with a name that promise narrows to what is seen on screen, and the note says where text near
// the cursor goes.
TEST(AccessCopyWording, PrivacyNoteWithAndWithoutRecipient) {
    std::string none = PermissionPrivacyNote::text(std::nullopt);
    std::string some = PermissionPrivacyNote::text("Cloud Writer");
    EXPECT_TRUE(none.ends_with("nothing is saved or recorded, and nothing leaves this computer."));
    EXPECT_TRUE(some.ends_with(
        ", and what is seen on screen never leaves this computer. Text near your cursor goes to Cloud Writer only "
        "from the apps you allow."));
    EXPECT_NE(none.find("With “Use the text around the field as context” on, it also reads nearby text."),
              std::string::npos);
    // X11 has no screen recording permission: the note names what the session gives.
    EXPECT_NE(none.find("With screen reading it sees the line you’re typing"), std::string::npos);
    EXPECT_EQ(none.find("Screen Recording"), std::string::npos);
}

TEST(AccessActionControl, FollowsTheNeed) {
    struct Case {
        const char* name;
        std::function<void(PermissionsRig&)> setUp;
        const char* kind;
        const char* title;
        bool ink;
    };
    // Each `setUp` brings a fresh rig to one state, and the other columns are what the single
    // access button must then show. Cases that show progress or nothing have an empty title and no
    // ink. Waiting is the one button without ink.
    const Case cases[] = {
        {"checking before the first answer", [](PermissionsRig&) {}, "progress", "", false},
        {"never asked", [](PermissionsRig& r) { r.refused(); }, "button", "Allow…", true},
        {"waiting", [](PermissionsRig& r) { r.refused(); r.permissions->requestAccessibility(); }, "button",
         "Open Again", false},
        {"keyboard refused", [](PermissionsRig& r) {
             // The tap's answer has to be set before `granted()`, which refreshes and drains the
             // queue once; no later refresh in this case would pick it up.
             r.keyboard.startAnswer = KeyboardTap::Start::refused;
             r.granted();
         }, "button", "Reopen App", true},
        {"keyboard asking", [](PermissionsRig& r) {
             // `asking` differs from `refused` in that the user has nothing to press yet: progress
             // is shown instead of the Reopen App button. In both cases the fake tap stays not
             // running.
             r.keyboard.startAnswer = KeyboardTap::Start::asking;
             r.granted();
         }, "progress", "", false},
        {"screen recording missing", [](PermissionsRig& r) { r.granted(); }, "button", "Allow…", true},
        {"screen recording waits for a reopen", [](PermissionsRig& r) {
             // Capture is allowed here, yet the pending reopen still asks for a button. The last
             // case differs only in leaving `awaitingReopen` false, and there the action
             // disappears.
             r.desktop.capture = true;
             r.desktop.awaitingReopen = true;
             r.granted();
         }, "button", "Reopen Now", true},
        {"everything ready", [](PermissionsRig& r) {
             r.desktop.capture = true;
             r.granted();
         }, "none", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PermissionsRig rig;
        c.setUp(rig);
        // Made after `setUp`, so this table covers what a new model reads from a settled state.
        // Following later changes is left to the view tests below.
        PermissionRowsModel model(rig.permissions.get());
        EXPECT_EQ(model.accessActionKind().toStdString(), c.kind);
        EXPECT_EQ(model.accessActionTitle().toStdString(), c.title);
        EXPECT_EQ(model.accessActionInk(), c.ink);
    }
}

TEST(PermissionRowsActions, ReopenRowAndActionsReachPermissions) {
    PermissionsRig rig;
    rig.desktop.capture = true;
    rig.desktop.awaitingReopen = true;
    rig.granted();
    PermissionRowsModel model(rig.permissions.get());
    EXPECT_EQ(model.screenRecordingActionTitle().toStdString(), "Reopen Now");
    // Allowed capture does not count as granted while a reopen is pending, so the row keeps its
    // button.
    EXPECT_FALSE(model.screenRecordingGranted());
    model.accessAction();
    // The relaunch is checked only after the queue has run, so work that the action posts there is
    // done by then. `FakeLaunch` records the launch instead of starting a program.
    rig.queue->drain();
    EXPECT_EQ(rig.launch.launches.size(), 1u);
    EXPECT_EQ(model.channel().toStdString(), "menuBar");
    EXPECT_FALSE(model.showNotificationPermission());
    model.setChannel("system");
    EXPECT_TRUE(model.showNotificationPermission());
    // An unknown channel name is ignored: the model keeps "system" and does not fall back to
    // "menuBar", where it started.
    model.setChannel("elsewhere");
    EXPECT_EQ(model.channel().toStdString(), "system");
}

// Loads a view from the compiled-in resources with `rows` as its model.
std::unique_ptr<QQuickItem> load(QQmlEngine& engine, const QString& url, PermissionRowsModel* rows) {
    // The views are drawn with the kit's components.
    Kit::registerTypes();
    // A `qrc` address loads synchronously, so the component is either ready or failed by the next
    // line and no event loop is needed.
    QQmlComponent component(&engine, QUrl(url));
    EXPECT_TRUE(component.isReady()) << url.toStdString() << " " << component.errorString().toStdString();
    if (!component.isReady()) return nullptr;
    // The model is set during creation, before the view is completed. The view keeps a plain
    // pointer to it, so `rows` and the engine must outlive the returned item; the tests declare
    // both before the view.
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{"model", QVariant::fromValue(rows)}}));
    EXPECT_TRUE(object) << component.errorString().toStdString();
    // Ownership passes to the returned pointer only if the root is a `QQuickItem`. For another
    // kind of root the cast gives null, `object` deletes what was created and the caller gets
    // null.
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item) object.release();
    return std::unique_ptr<QQuickItem>(item);
}

// Searches the whole tree below `root` by `objectName`, not by QML id. It gives null when nothing
// matches, so the names used here must be kept in step with the views.
QQuickItem* child(QQuickItem* root, const char* name) { return root->findChild<QQuickItem*>(name); }

TEST(PermissionViews, EveryViewLoads) {
    PermissionsRig rig;
    rig.refused();
    PermissionRowsModel rows(rig.permissions.get());
    QQmlEngine engine;
    int views = 0;
    QDirIterator it(":/ambermoxel/Permissions/qml", {"*.qml"});
    while (it.hasNext()) {
        QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        // The iterator's paths begin with ":/", so putting "qrc" in front makes a URL such as
        // "qrc:/ambermoxel/Permissions/qml/PermissionRows.qml".
        EXPECT_TRUE(load(engine, "qrc" + path, &rows));
        ++views;
    }
    // Without a lower bound the test would pass on an empty or renamed resource folder, where the
    // loop never runs.
    EXPECT_GE(views, 3);
}

TEST(PermissionViews, RowsFollowSystemAccessAndTheChannel) {
    PermissionsRig rig;
    rig.refused();
    PermissionRowsModel rows(rig.permissions.get());
    QQmlEngine engine;
    auto view = load(engine, "qrc:/ambermoxel/Permissions/qml/PermissionRows.qml", &rows);
    ASSERT_TRUE(view);
    // Until `setSystemAccess(true)` the two system rows stay hidden, although access has been
    // refused and they would have something to ask.
    EXPECT_FALSE(child(view.get(), "accessibility-row")->isVisible());
    EXPECT_FALSE(child(view.get(), "screen-recording-row")->isVisible());
    EXPECT_TRUE(child(view.get(), "notifications-row")->isVisible());
    EXPECT_FALSE(child(view.get(), "notification-permission-row")->isVisible());
    rows.setSystemAccess(true);
    EXPECT_TRUE(child(view.get(), "accessibility-row")->isVisible());
    EXPECT_EQ(child(view.get(), "accessibility-row")->property("actionTitle").toString().toStdString(), "Allow…");
    rows.setChannel("system");
    EXPECT_TRUE(child(view.get(), "notification-permission-row")->isVisible());
    rows.setChannel("menuBar");
    EXPECT_FALSE(child(view.get(), "notification-permission-row")->isVisible());

    // The row's button asks for Accessibility; the row follows without any refresh code.
    QMetaObject::invokeMethod(child(view.get(), "accessibility-row"), "action");
    // Nothing is refreshed or drained between the row's signal and this check, so the request must
    // change the state, and the title with it, within the call.
    EXPECT_EQ(rig.permissions->state(), AppAccessState::waiting);
    EXPECT_EQ(child(view.get(), "accessibility-row")->property("actionTitle").toString().toStdString(), "Open Again");
    rig.granted();
    EXPECT_TRUE(child(view.get(), "accessibility-row")->property("granted").toBool());
}

// In the dark look no part of a permission view keeps a light surface, and no text is drawn in a
// dark ink that would vanish on the dark card.
TEST(PermissionViews, DarkLookHasNoLightSurfaceOrDarkText) {
    PermissionsRig rig;
    rig.refused();
    PermissionRowsModel rows(rig.permissions.get());
    // The walk skips hidden items, so the system rows have to be switched on or their colours
    // would go unchecked.
    rows.setSystemAccess(true);
    DesktopLook dark;
    dark.dark = true;
    KitAppearance::shared().setDesktop(dark);
    QQmlEngine engine;
    QStringList faults;
    std::function<void(QQuickItem*, const QString&)> walk = [&](QQuickItem* item, const QString& view) {
        // Leaves out the whole subtree, not just this item, as children of a hidden item are not
        // drawn either.
        if (!item->isVisible()) return;
        QVariant value = item->property("color");
        // Items without a `color` property, or with one of another type, are not judged
        // themselves, but their children are still walked.
        if (value.metaType() == QMetaType::fromType<QColor>()) {
            QColor c = value.value<QColor>();
            // A prefix is compared because QML can add a suffix to the class name, and because it
            // takes in text inputs and editors as well.
            const bool text = QByteArray(item->metaObject()->className()).startsWith("QQuickText");
            QString where = view + " " + item->metaObject()->className() + " " + item->objectName() + " " + c.name(QColor::HexArgb);
            if (text && c.lightnessF() < 0.45) faults << "dark text: " + where;
            // A surface counts only when more than half opaque: solid white (alpha 1, lightness 1)
            // is a fault, while white at alpha 0.3 is let through as a tint. The text check above
            // ignores alpha.
            if (!text && c.alphaF() > 0.5 && c.lightnessF() > 0.75) faults << "light surface: " + where;
        }
        for (QQuickItem* child : item->childItems()) walk(child, view);
    };
    QDirIterator it(":/ambermoxel/Permissions/qml", {"*.qml"});
    int views = 0;
    while (it.hasNext()) {
        QString path = it.next();
        auto view = load(engine, "qrc" + path, &rows);
        ASSERT_TRUE(view) << path.toStdString();
        walk(view.get(), path.section('/', -1));
        ++views;
    }
    // The granted chip and the ink button of the action too.
    rig.granted();
    // Loaded again after the grant, since the walk above saw these views only in their refused
    // state.
    for (const char* file : {"PermissionRows.qml", "AccessAction.qml"}) {
        auto view = load(engine, QString("qrc:/ambermoxel/Permissions/qml/") + file, &rows);
        ASSERT_TRUE(view);
        walk(view.get(), file);
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
    EXPECT_GE(views, 5);
    // Faults are gathered through all the views, so one failing run lists each of them with its
    // view, class, object name and colour.
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel::testing
