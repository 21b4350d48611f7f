import QtQuick
import QtQuick.Dialogs
import QtQuick.Shapes
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The tile colours: a swatch per named tile showing the worn icon on it, the chosen one ringed,
// then the custom colour (a swatch while one is chosen, else the button that opens the colour
// panel, whose changes apply as they come). Reads `pane`.
Column {
    id: root
    objectName: "dock-tile-row"
    property QtObject pane: null
    spacing: 12
    padding: 20
    topPadding: 16
    bottomPadding: 16
    Accessible.role: Accessible.Grouping
    Accessible.name: "Icon tile"

    Item {
        width: root.width - 40
        height: Math.max(heading.implicitHeight, current.implicitHeight)
        Text { id: heading; text: "Icon tile"; font: Kit.systemFont(13.5, Font.Medium); color: Colours.ink }
        Text {
            id: current
            objectName: "tile-name"
            anchors.right: parent.right
            text: root.pane ? root.pane.tileName : ""
            font: Kit.systemFont(13)
            color: Colours.inkNote
        }
    }

    component Swatch: Column {
        id: swatch
        property string name
        property string hex
        property bool on: false
        signal chosen()
        spacing: 6
        // Pressed, the button gives a little.
        scale: press.pressed ? 0.985 : 1
        Behavior on scale { MotionAnimation { motion: Motion.Press } }
        Accessible.role: Accessible.Button
        Accessible.name: name + " tile"
        Accessible.selected: on
        Accessible.onPressAction: swatch.chosen()
        Item {
            width: 68
            height: 68
            TilePreview {
                x: 4; y: 4; width: 60; height: 60
                pick: root.pane ? root.pane.wearing : ""
                hex: swatch.hex
            }
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: "transparent"
                border.width: 2
                border.color: swatch.on ? Colours.copper : Colours.faded(Colours.copper, 0)
                // The ring moves to the picked swatch with the swap motion.
                Behavior on border.color { MotionColorAnimation { motion: Motion.Swap } }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: swatch.name
            font: Kit.systemFont(12)
            color: swatch.on ? Colours.ink : Colours.inkNote
            Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
        }
        TapHandler { id: press; onTapped: swatch.chosen() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    Row {
        spacing: 10
        Repeater {
            model: root.pane ? root.pane.tiles : []
            Swatch {
                required property var modelData
                objectName: "swatch-" + modelData.name
                name: modelData.name
                hex: modelData.hex
                on: root.pane !== null && root.pane.tileHex === modelData.hex
                onChosen: root.pane.pickTile(modelData.hex)
            }
        }
        Swatch {
            objectName: "swatch-Custom"
            visible: root.pane !== null && root.pane.customTile
            name: "Custom"
            hex: root.pane ? root.pane.tileHex : ""
            on: true
            onChosen: root.openPanel()
        }
        Column {
            objectName: "custom-colour"
            visible: root.pane !== null && !root.pane.customTile
            spacing: 6
            Accessible.role: Accessible.Button
            Accessible.name: "Custom colour"
            Accessible.onPressAction: root.openPanel()
            scale: customPress.pressed ? 0.985 : 1
            Behavior on scale { MotionAnimation { motion: Motion.Press } }
            Item {
                width: 68
                height: 68
                // A rounded square drawn only as a dashed line inside its edge.
                Shape {
                    objectName: "custom-colour-outline"
                    x: 8; y: 8; width: 52; height: 52
                    ShapePath {
                        strokeColor: Colours.hairlineAt(0.22, Colours.look)
                        strokeWidth: 1.5
                        strokeStyle: ShapePath.DashLine
                        // Dashes of 4 and gaps of 3, in line widths.
                        dashPattern: [4 / 1.5, 3 / 1.5]
                        fillColor: "transparent"
                        startX: 14; startY: 0.75
                        PathLine { x: 38; y: 0.75 }
                        PathArc { x: 51.25; y: 14; radiusX: 13.25; radiusY: 13.25 }
                        PathLine { x: 51.25; y: 38 }
                        PathArc { x: 38; y: 51.25; radiusX: 13.25; radiusY: 13.25 }
                        PathLine { x: 14; y: 51.25 }
                        PathArc { x: 0.75; y: 38; radiusX: 13.25; radiusY: 13.25 }
                        PathLine { x: 0.75; y: 14 }
                        PathArc { x: 14; y: 0.75; radiusX: 13.25; radiusY: 13.25 }
                    }
                }
                SymbolIcon { anchors.centerIn: parent; name: "paintpalette"; pointSize: 18; color: Colours.ink2 }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Custom"
                font: Kit.systemFont(12)
                color: Colours.inkNote
            }
            TapHandler { id: customPress; onTapped: root.openPanel() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }

    function openPanel() {
        pane.openPanel()
        panel.selectedColor = "#" + pane.tileHex
        panel.open()
    }

    ColorDialog {
        id: panel
        objectName: "colour-panel"
        title: "Icon tile"
        options: ColorDialog.NoButtons
        onSelectedColorChanged: if (visible) ColourPanel.set(selectedColor)
    }
}
