import QtQuick
import AmberMoxel.Kit

// The company that set up this computer: its mark and name on a paper capsule; a click opens
// Settings at "Your company".
Item {
    id: chip
    property string name
    signal open()
    implicitWidth: row.implicitWidth + 17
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
            anchors.verticalCenter: parent.verticalCenter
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
