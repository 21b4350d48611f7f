import QtQuick
import AmberMoxel.Kit

// The Permission section of an installed extension that uses the network: what it does there and
// the switch that asks for the network (on) or withdraws it (off). The switch shows the stored grant.
Column {
    id: root
    property var permission: ({})
    property QtObject rail: null
    spacing: 12

    Text {
        objectName: "permission-heading"
        text: "Permission"
        font: Kit.systemFont(15, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item {
        width: root.width
        height: box.implicitHeight + 20
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Colours.paper
            border.width: 1
            border.color: Colours.hairlineAt(0.12, Colours.look)
        }
        Row {
            id: box
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 14
            SymbolTile { id: tile; symbol: "globe"; side: 32; anchors.verticalCenter: parent.verticalCenter }
            Column {
                width: box.width - tile.width - networkSwitch.width - 2 * box.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "Use the network"
                    font: Kit.systemFont(13.5, Font.DemiBold)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "permission-words"
                    width: parent.width
                    text: root.permission.words || ""
                    font: Kit.systemFont(13)
                    color: Colours.inkNote
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
            AppSwitch {
                id: networkSwitch
                identifier: "permission-switch"
                label: "Use the network"
                checked: root.permission.granted === true
                anchors.verticalCenter: parent.verticalCenter
                onToggled: on => {
                    if (root.rail) root.rail.setNetwork(on)
                    // The flip broke the binding: show the stored grant again (on only once it is stored).
                    networkSwitch.checked = Qt.binding(() => root.permission.granted === true)
                }
            }
        }
    }
}
