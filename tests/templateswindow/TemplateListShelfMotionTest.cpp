// The list of templates beside an own template's editor in a narrow window of the real main
// window, offscreen on a stepped clock: it makes room for the Fields shelf and comes back when
// the shelf goes, with the shelf's own motion.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "TabWindowRig.h"
#include "kit/SteppedTime.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

const char* const shelfListID = "00000000-0000-4000-8000-0000000000b1";
const char* const shelfListOtherID = "00000000-0000-4000-8000-0000000000b2";

// Whether a screen reader walking the accessible tree from `element` meets `item` or anything in it.
bool spokenBelow(QAccessibleInterface* element, QQuickItem* item) {
    for (int i = 0; element && i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        if (!child || child->state().invisible) continue;
        for (QQuickItem* at = qobject_cast<QQuickItem*>(child->object()); at; at = at->parentItem())
            if (at == item) return true;
        if (spokenBelow(child, item)) return true;
    }
    return false;
}

// How opaque `item` is drawn, its own opacity and its parents'; none while it is not drawn.
double drawnOpacity(QQuickItem* item) {
    if (!item->isVisible()) return 0;
    double opacity = 1;
    for (QQuickItem* at = item; at; at = at->parentItem()) opacity *= at->opacity();
    return opacity;
}

}  // namespace

// In a window too narrow for the list, the page and the shelf side by side, turning the shelf
// on sends the list away and turning it off brings it back, as the shelf comes and goes: half-way
// through, the list's room and its opacity are partway and the page's leading edge is on its
// way; at the end it is whole or gone. Under Reduce Motion it is at once. While it is out it
// takes no keys and a screen reader finds nothing of it.
TEST(TemplateListBesideTheShelf, GoesAndComesBackWithTheShelfsMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        kittest::Messages messages;
        WindowTab rig({makeTemplate("hi", "Hello", shelfListID), makeTemplate("yo", "Yo", shelfListOtherID)});
        rig.quick->resize(1100, rig.quick->height());
        rig.tab().openID(shelfListID);
        kittest::settle(10);
        TemplateEditorModel* editor = rig.window->routes()->model<TemplateEditors>("templateEditors")->current();
        QQuickItem* page = rig.find("template-editor");
        QQuickItem* list = rig.find("template-list");
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(list, nullptr);
        page->setProperty("playsInTests", true);
        ASSERT_FALSE(editor->shelf());
        ASSERT_TRUE(list->isVisible());
        ASSERT_TRUE(spokenBelow(QAccessible::queryAccessibleInterface(rig.quick), list));
        // Where the page's leading edge stands on the sheet it shares with the list.
        auto room = [&] { return page->x(); };
        EXPECT_NEAR(room(), list->width(), 0.5);
        const double whole = list->width();
        const int half = int(KitMotion().seconds(KitMotion::Appear) * 1000 * KitAppearance::shared().motionPace() / 2);
        ASSERT_GT(half, 0);
        test::SteppedTime time;

        struct Step {
            const char* what;
            bool shelf;
        } steps[] = {{"the shelf comes, the list goes", true}, {"the shelf goes, the list comes back", false}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            if (s.shelf) list->forceActiveFocus();
            editor->setShelf(s.shelf);
            time.step(half);
            ASSERT_EQ(editor->shelf(), s.shelf);
            ASSERT_EQ(page->property("listHidden").toBool(), s.shelf) << "a pane too narrow for all three";
            const double halfRoom = room();
            const double halfOpacity = drawnOpacity(list);
            EXPECT_FALSE(s.shelf && list->hasActiveFocus()) << "no keys for the list on its way out";
            time.step(half * 4);
            if (reduced) {
                EXPECT_NEAR(halfRoom, s.shelf ? 0 : whole, 0.5) << "at once";
                EXPECT_EQ(halfOpacity, s.shelf ? 0 : 1);
            } else {
                EXPECT_GT(halfRoom, 0.5) << "on its way";
                EXPECT_LT(halfRoom, whole - 0.5) << "on its way";
                EXPECT_GT(halfOpacity, 0);
                EXPECT_LT(halfOpacity, 1);
            }
            EXPECT_NEAR(room(), s.shelf ? 0 : whole, 0.5);
            EXPECT_EQ(list->isVisible(), !s.shelf);
            EXPECT_EQ(drawnOpacity(list), s.shelf ? 0 : 1);
            EXPECT_EQ(spokenBelow(QAccessible::queryAccessibleInterface(rig.quick), list), !s.shelf);
        }

        // Another template's editor taking the page while the list comes back puts it in place
        // at once; so does the width alone.
        editor->setShelf(true);
        time.step(half * 5);
        editor->setShelf(false);
        time.step(half);
        if (!reduced) EXPECT_LT(room(), whole - 0.5) << "on its way";
        rig.tab().openID(shelfListOtherID);
        kittest::settle(10);
        EXPECT_NE(rig.window->routes()->model<TemplateEditors>("templateEditors")->current(), editor);
        editor = rig.window->routes()->model<TemplateEditors>("templateEditors")->current();
        ASSERT_NE(editor, nullptr);
        page = rig.find("template-editor");
        list = rig.find("template-list");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_NEAR(room(), whole, 0.5) << "at once";
        EXPECT_EQ(drawnOpacity(list), 1);
        editor->setShelf(true);
        time.step(half * 5);
        ASSERT_FALSE(list->isVisible());
        rig.quick->resize(1600, rig.quick->height());
        kittest::settle(5);
        EXPECT_TRUE(list->isVisible()) << "room for all three";
        EXPECT_NEAR(room(), whole, 0.5) << "at once";
        rig.quick->resize(1100, rig.quick->height());
        kittest::settle(5);
        EXPECT_FALSE(list->isVisible()) << "at once";
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
    kittest::useLook(0, false);
}
