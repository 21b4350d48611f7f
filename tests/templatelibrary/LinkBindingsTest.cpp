// A library link and the views that follow it, in the real main window over a real app model:
// whether the link waits while the window opens or moves on to another pack while the Templates
// tab shows, no binding of the views runs in a loop.
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "LibraryDesk.h"
#include "templateswindow/Warnings.h"

namespace moxel {
namespace {

using librarytest::Desk;

QStringList bindingLoops(const kittest::Messages& messages) {
    QStringList loops;
    for (const QString& line : messages.all())
        if (line.contains("Binding loop")) loops << line;
    return loops;
}

TEST(LibraryLinkBindings, NoBindingLoopsWhenALinkWaitsOrMoves) {
    struct Case {
        const char* name;
        bool windowFirst;  // the window is open before the first link comes
    } cases[] = {{"a link waiting while the window opens", false}, {"a link that comes to an open window", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        Desk desk(librarytest::numberedShelf(3));
        if (c.windowFirst) desk.openLibrary();
        desk.arrive(LibraryLink{LibraryLink::Shelf::templatePacks, "lib.p0", std::nullopt});
        ASSERT_TRUE(desk.waitFor([&] { return desk.library().link().value("kind").toString() == "card"; }));
        kittest::settle(10);
        // The link moves to another pack, then to one the shelf lacks.
        desk.arrive(LibraryLink{LibraryLink::Shelf::templatePacks, "lib.p1", std::nullopt});
        ASSERT_TRUE(desk.waitFor([&] { return desk.library().link().value("kind").toString() == "card"; }));
        kittest::settle(10);
        desk.arrive(LibraryLink{LibraryLink::Shelf::templatePacks, "lib.nowhere", std::nullopt});
        kittest::settle(10);
        EXPECT_TRUE(bindingLoops(messages).isEmpty()) << bindingLoops(messages).join("\n").toStdString();
    }
}

}  // namespace
}  // namespace moxel
