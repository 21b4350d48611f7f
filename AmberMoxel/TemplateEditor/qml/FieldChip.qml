import QtQuick
import QtQuick.Shapes
import AmberMoxel.Kit

// The chip that names a blank sort or a field wherever one is picked or looked at: its symbol,
// its words and a quieter aside. Chosen (on a copper row) wins over dashed (the caret's sort)
// and outlined (a flagged field). `size` is "list" or "page"; the chip is never cut.
Rectangle {
    id: chip
    property string words
    property string symbol
    property string aside
    property bool dashed: false
    property bool outlined: false
    property bool chosen: false
    property string size: "list"
    readonly property bool page: size === "page"
    readonly property color foreground: chosen ? Colours.onFill : dashed ? Colours.ink3 : outlined ? Colours.ink2 : Colours.copperText
    implicitWidth: content.implicitWidth + (page ? 18 : 16)
    implicitHeight: page ? 22 : 20
    radius: page ? 8 : 7
    color: chosen ? Colours.faded(Colours.onFill, 0.18) : dashed || outlined ? "transparent" : Colours.copperTint(0.11, Colours.look)
    border.width: !chosen && outlined && !dashed ? 1 : 0
    border.color: Colours.copper
    Accessible.role: Accessible.StaticText
    Accessible.name: aside !== "" ? words + " " + aside : words

    Shape {
        anchors.fill: parent
        visible: chip.dashed && !chip.chosen
        antialiasing: true
        ShapePath {
            id: dash
            strokeColor: Colours.ink3
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [3, 2.5]
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            readonly property real w: chip.width - 0.5
            readonly property real h: chip.height - 0.5
            readonly property real r: chip.radius - 0.5
            startX: r + 0.5
            startY: 0.5
            PathLine { x: dash.w - dash.r; y: 0.5 }
            PathArc { x: dash.w; y: dash.r + 0.5; radiusX: dash.r; radiusY: dash.r }
            PathLine { x: dash.w; y: dash.h - dash.r }
            PathArc { x: dash.w - dash.r; y: dash.h; radiusX: dash.r; radiusY: dash.r }
            PathLine { x: dash.r + 0.5; y: dash.h }
            PathArc { x: 0.5; y: dash.h - dash.r; radiusX: dash.r; radiusY: dash.r }
            PathLine { x: 0.5; y: dash.r + 0.5 }
            PathArc { x: dash.r + 0.5; y: 0.5; radiusX: dash.r; radiusY: dash.r }
        }
    }
    Row {
        id: content
        x: chip.page ? 9 : 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.symbol !== ""
            name: chip.symbol !== "" ? chip.symbol : "person"
            pointSize: chip.page ? 12 : 11
            color: chip.foreground
        }
        // The words and the aside are one line: the aside follows after a space, not after the
        // row's spacing.
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: chip.words
                font: Kit.systemFont(chip.page ? 13.5 : 12.5, Font.DemiBold)
                color: chip.foreground
                textFormat: Text.PlainText
            }
            Text {
                visible: chip.aside !== ""
                text: " " + chip.aside
                font: Kit.systemFont(chip.page ? 13.5 : 12.5, Font.Medium)
                color: Colours.faded(chip.foreground, 0.72)
                textFormat: Text.PlainText
            }
        }
    }
}
