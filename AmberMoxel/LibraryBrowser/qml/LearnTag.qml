import QtQuick
import AmberMoxel.Kit

// A small capsule tag: an optional symbol, then the text; copper for `tone` "new", grey for "plain".
Item {
    id: root
    property string text
    property string symbol
    property string tone: "plain"
    readonly property color ink: tone === "new" ? Colours.copperText : Colours.inkNote
    implicitWidth: row.implicitWidth + 18
    implicitHeight: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.tone === "new" ? Colours.copperTint(0.12, Colours.look) : Colours.inkTint(0.07, Colours.look)
    }
    Row {
        id: row
        x: 9
        height: parent.height
        spacing: root.symbol === "" ? 0 : 4
        SymbolIcon { visible: root.symbol !== ""; name: root.symbol; pointSize: 10.5; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
        OpticalLabel { objectName: "tag-text"; text: root.text; size: 11.5; weight: Font.DemiBold; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
    }
}
