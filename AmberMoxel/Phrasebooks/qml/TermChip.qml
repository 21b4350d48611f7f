import QtQuick
import AmberMoxel.Kit

// One word of a phrasebook as a chip: the lead chip in copper, the others on paper.
Item {
    id: root
    property string term
    property bool lead: false
    implicitWidth: label.implicitWidth + 22
    implicitHeight: 28
    PaperSurface {
        capsule: true
        fill: root.lead ? Colours.copperTint(0.12, Colours.look) : Colours.paper2
        edge: root.lead ? "transparent" : Colours.edgeAt(0.08, Colours.look)
    }
    Text {
        id: label
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        text: root.term
        font: Kit.systemFont(13, root.lead ? Font.DemiBold : Font.Normal)
        color: root.lead ? Colours.copperText : Colours.ink
        textFormat: Text.PlainText
        elide: Text.ElideNone
    }
}
