import QtQuick
import AmberMoxel.Kit

// The company that set up this computer: its mark and name on a paper capsule; a click opens
// Settings at "Your company". A name longer than `maximumWidth` leaves room for is cut short
// with an ellipsis on its one line.
Item {
    id: chip
    property string name
    property real maximumWidth: Infinity
    signal open()
    readonly property real naturalWidth: 4 + 24 + 8 + nameText.implicitWidth + 13
    implicitWidth: Math.max(4 + 24 + 13, Math.min(naturalWidth, maximumWidth))
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: "Opens Your company in Settings"
    Accessible.onPressAction: chip.open()

    PaperSurface {
        capsule: true
        fill: Colours.paper
        edge: Colours.hairlineAt(0.1, Colours.look)
    }
    Row {
        id: row
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        CompanyMark { name: chip.name; size: 24 }
        Text {
            id: nameText
            objectName: "company-name"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.width - 4 - 24 - 8 - 13))
            elide: Text.ElideRight
            maximumLineCount: 1
            text: chip.name
            font: Kit.systemFont(13, Font.DemiBold)
            color: Colours.ink
            textFormat: Text.PlainText
        }
    }
    Hand { anchors.fill: parent }
    HoverHandler { id: hover }
    ToolTipText { text: "Your company: how " + chip.name + " set up Amber Moxel on this computer"; shown: hover.hovered }
    TapHandler { onTapped: chip.open() }
}
