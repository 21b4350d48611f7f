// The field chip reads as one line: its words, a space and the aside in the aside's face, not
// two labels set apart by the row's spacing.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "kit/KitScene.h"

namespace moxel {
namespace {

using kittest::Scene;

void texts(QQuickItem* from, std::vector<QQuickItem*>& out) {
    if (!from) return;
    if (from->inherits("QQuickText") && from->isVisible()) out.push_back(from);
    for (QQuickItem* child : from->childItems()) texts(child, out);
}

QFont fontOf(QQuickItem* text) { return text->property("font").value<QFont>(); }

TEST(FieldChip, TheAsideFollowsTheWordsAfterOneSpace) {
    struct Case {
        const char* size;
        const char* words;
        const char* aside;
    };
    const Case cases[] = {
        {"list", "Your name", "or nothing"},
        {"page", "Their first name", "or \u201cthere\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray qml = QByteArray("import \"qrc:/ambermoxel/TemplateEditor/qml\"\nItem {\n"
                                          "  FieldChip { objectName: \"chip\"; size: \"") +
                               c.size + "\"; words: \"" + c.words + "\"; aside: \"" + QByteArray(c.aside) +
                               "\" }\n  Text { objectName: \"probe\"; visible: false }\n}";
        Scene scene(qml);
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* chip = scene.find("chip");
        QQuickItem* probe = scene.find("probe");
        ASSERT_TRUE(chip && probe);
        std::vector<QQuickItem*> shown;
        texts(chip, shown);
        ASSERT_GE(shown.size(), 2u);
        QQuickItem* words = shown.front();
        QQuickItem* aside = shown.back();
        ASSERT_EQ(words->property("text").toString(), QString::fromUtf8(c.words));
        // The line as one text would set it: the words in their face, then a space and the aside
        // in the aside's face, measured by a text of the same kind.
        probe->setProperty("font", fontOf(aside));
        probe->setProperty("text", QStringLiteral(" ") + QString::fromUtf8(c.aside));
        kittest::settle();
        const double line = words->implicitWidth() + probe->implicitWidth();
        const double inset = std::string(c.size) == "page" ? 18 : 16;
        EXPECT_NEAR(chip->implicitWidth(), inset + line, 0.5);
        // The aside's last glyph ends where the line does.
        const QPointF end = aside->mapToItem(chip, QPointF(aside->implicitWidth(), 0));
        EXPECT_NEAR(end.x(), inset / 2 + line, 0.5);
    }
}

}  // namespace
}  // namespace moxel
