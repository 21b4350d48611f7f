// The program's own text items as the action menu sees them: which of them take a result as one
// line (a text field, or a text area whose inline-suggestion view keeps it to one line).
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "Ghost/GhostFieldModels.h"
#include "SelectionMenu/OwnTextView.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

TEST(OwnTextViews, ATextFieldOrASingleLineGhostViewTakesOneLine) {
    testing::qtApp();
    registerGhostTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport AmberMoxel.Ghost\nItem {\n"
                      "  TextInput { objectName: 'field' }\n"
                      "  TextEdit { objectName: 'area' }\n"
                      "  TextEdit { id: one; objectName: 'one-line'; GhostTextView { editor: one; isSingleLine: true } }\n"
                      "  TextEdit { id: many; objectName: 'lines'; GhostTextView { editor: many } }\n"
                      "  TextEdit { id: other; objectName: 'another-editor'; GhostTextView { editor: one; isSingleLine: true } }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const std::pair<const char*, bool> cases[] = {
        {"field", true}, {"area", false}, {"one-line", true}, {"lines", false}, {"another-editor", false},
    };
    for (const auto& [name, single] : cases) {
        auto* item = root->findChild<QQuickItem*>(name);
        ASSERT_TRUE(item) << name;
        std::shared_ptr<OwnTextView> view = ownTextView(item);
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(view->singleLine(), single) << name;
    }
}

}  // namespace
}  // namespace moxel
