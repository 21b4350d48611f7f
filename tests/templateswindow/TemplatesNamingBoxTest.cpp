// The category naming row as a text box: the pointer over any part of it, and a press beside
// the text, bring the caret to the end of the name without ending the naming.
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "TabWindowRig.h"

using namespace moxel;
using namespace moxel::tabtest;

TEST(TemplatesCategoryNaming, ThePressAnywhereOnTheRowPutsTheCaretInTheName) {
    kittest::Messages messages;
    WindowTab rig({inCategory(makeTemplate("invoice", "Hello", "00000000-0000-4000-8000-000000000001"), "Sales")},
                  std::vector<std::string>{"Sales"});
    rig.quick->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.quick));
    rig.tab().startRename("Sales");
    kittest::settle(10);
    QPointer<QQuickItem> field = rig.find("category-name");
    QQuickItem* box = rig.find("category-name-box");
    ASSERT_NE(field.data(), nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->cursor().shape(), Qt::IBeamCursor);
    struct Case {
        const char* name;
        QPointF at;  // in the box
    } cases[] = {
        {"on the folder", QPointF(16, box->height() / 2)},
        {"in the leading padding", QPointF(3, box->height() / 2)},
        {"in the trailing padding", QPointF(box->width() - 3, box->height() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(field);
        field->setProperty("cursorPosition", 0);
        QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, box->mapToScene(c.at).toPoint());
        kittest::settle(10);
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->hasActiveFocus());
        EXPECT_EQ(field->property("cursorPosition").toInt(), 5) << "the caret after \"Sales\"";
        EXPECT_TRUE(rig.tab().naming()) << "still naming";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
