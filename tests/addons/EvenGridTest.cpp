// The equal-column grid: columns, cell widths and row heights at a width, the size it asks for,
// the kept heights, and its cells placed in a scene (a tall cell makes its whole row tall).
#include <gtest/gtest.h>

#include <QQuickItem>
#include <limits>

#include "AddOns/AddOnsTypes.h"
#include "AddOns/EvenGrid.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

TEST(EvenGrid, ColumnsAndCellWidths) {
    const EvenGrid::Measure grid{200, 16};
    struct Case {
        double width;
        int columns;
        double cell;
    };
    for (const Case& c : {Case{600, 2, 292}, Case{632, 3, 200}, Case{150, 1, 150}, Case{415, 1, 415}, Case{416, 2, 200}})
        EXPECT_EQ(std::make_pair(grid.columns(c.width), grid.cell(c.width)), std::make_pair(c.columns, c.cell)) << c.width;
    EXPECT_EQ((EvenGrid::Measure{0, 0}).columns(500), 1) << "an unusable count is one column";
}

TEST(EvenGrid, RowsAreAsTallAsTheirTallestCellAndKeptPerWidth) {
    const EvenGrid::Measure grid{200, 16};
    std::vector<double> asked{10, 40, 20, 30, 5};
    int asks = 0;
    std::vector<double> offered;
    const auto height = [&](int index, double cell) {
        ++asks;
        offered.push_back(cell);
        return asked[size_t(index)];
    };
    EvenGrid::Rows cache;
    EXPECT_EQ(grid.rows(5, height, 632, cache), (std::vector<double>{40, 30}));
    EXPECT_EQ(asks, 5);
    EXPECT_EQ(offered, std::vector<double>(5, 200.0));
    grid.rows(5, height, 632, cache);
    EXPECT_EQ(asks, 5) << "the same width asks no cell again";
    EXPECT_EQ(grid.rows(5, height, 600, cache), (std::vector<double>{40, 30, 5}));

    EvenGrid::Rows fresh;
    EXPECT_EQ(grid.size(5, height, 600, fresh), QSizeF(600, 40 + 30 + 5 + 2 * 16));
    EvenGrid::Rows empty;
    EXPECT_EQ(grid.size(0, height, 480, empty), QSizeF(480, 0));
    EvenGrid::Rows unbounded;
    EXPECT_EQ(grid.size(0, height, std::numeric_limits<double>::infinity(), unbounded).width(), 3 * 200 + 2 * 16);
}

TEST(EvenGrid, PlacesItsCellsInRowsOfEqualHeight) {
    registerAddOnsTypes();
    kittest::Scene scene(QByteArray(R"(
import AmberMoxel.AddOns
EvenGrid {
    width: 632
    minimum: 200
    spacing: 16
    Rectangle { objectName: "c0"; implicitHeight: 30 }
    Rectangle { objectName: "c1"; implicitHeight: 50 }
    Rectangle { objectName: "hidden"; visible: false; implicitHeight: 500 }
    Rectangle { objectName: "c2"; implicitHeight: 20 }
    Repeater {
        model: 2
        Rectangle { objectName: "r" + index; implicitHeight: 10 }
    }
}
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    kittest::settle(5);
    auto rect = [&](const char* name) {
        QQuickItem* item = scene.find(name);
        return item ? QRectF(item->position(), item->size()) : QRectF();
    };
    EXPECT_EQ(rect("c0"), QRectF(0, 0, 200, 50)) << "the row is as tall as its tallest cell";
    EXPECT_EQ(rect("c1"), QRectF(216, 0, 200, 50));
    EXPECT_EQ(rect("c2"), QRectF(432, 0, 200, 50));
    EXPECT_EQ(rect("r0"), QRectF(0, 66, 200, 10));
    EXPECT_EQ(rect("r1"), QRectF(216, 66, 200, 10)) << "the short last row fills from the leading edge";
    EXPECT_EQ(scene.item()->implicitHeight(), 76);

    // A cell that asks for more later makes its row taller.
    scene.find("r1")->setImplicitHeight(60);
    scene.window->grabWindow();  // a frame: the grid arranges again before it is drawn
    EXPECT_EQ(rect("r0"), QRectF(0, 66, 200, 60));
    EXPECT_EQ(scene.item()->implicitHeight(), 126);
}

// A repeater over a model that moves a row restacks its cells without telling the grid; the
// cells ask the grid to arrange them again, and it places them in their new order.
TEST(EvenGrid, CellsThatChangePlaceInTheirModelAreArrangedAgain) {
    registerAddOnsTypes();
    kittest::Scene scene(QByteArray(R"(
import AmberMoxel.AddOns
EvenGrid {
    id: grid
    width: 632
    minimum: 200
    spacing: 16
    property alias cells: cells
    ListModel { id: cells; ListElement { name: "a" } ListElement { name: "b" } ListElement { name: "c" } }
    Repeater {
        model: cells
        Rectangle {
            required property string name
            required property int index
            objectName: name
            implicitHeight: 10
            onIndexChanged: grid.arrange()
        }
    }
}
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    scene.window->grabWindow();
    auto x = [&](const char* name) { return scene.find(name)->x(); };
    EXPECT_EQ(std::vector<double>({x("a"), x("b"), x("c")}), std::vector<double>({0, 216, 432}));
    QObject* cells = scene.item()->property("cells").value<QObject*>();
    ASSERT_TRUE(cells);
    QMetaObject::invokeMethod(cells, "move", Q_ARG(int, 2), Q_ARG(int, 0), Q_ARG(int, 1));
    scene.window->grabWindow();
    EXPECT_EQ(std::vector<double>({x("c"), x("a"), x("b")}), std::vector<double>({0, 216, 432}));
}

}  // namespace
}  // namespace moxel
