import QtQuick
import AmberMoxel.Kit
import "../../ModelPage/qml"

// The Ollama or cloud model that answers: its name with "In use" once it is ready, where it runs
// (or the center's status until then), a spinner while it loads and "Change" to the Model page.
PaperCard {
    id: root
    property var remote: ({})
    signal change()
    objectName: "remote-model-card"
    radius: 16
    lift: 2
    implicitHeight: row.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: remote.name || ""

    Item {
        id: row
        x: 18
        y: 16
        width: root.width - 36
        implicitHeight: Math.max(tile.height, column.implicitHeight)
        SymbolTile {
            id: tile
            side: 40
            symbol: root.remote.symbol || "cpu"
            tint: root.remote.ready === true ? Colours.copper : "transparent"
        }
        Column {
            id: column
            x: tile.width + 14
            width: parent.width - x
            spacing: 4
            Row {
                width: parent.width
                spacing: 8
                Text {
                    objectName: "remote-name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (pill.visible ? pill.width + 8 : 0))
                    text: root.remote.name || ""
                    font: Kit.systemFont(15, Font.DemiBold)
                    color: Colours.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                SettingsPill {
                    id: pill
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.remote.ready === true
                    text: "In use"
                    fill: Colours.copperTint(0.12, Colours.look)
                    color: Colours.copperText
                }
            }
            Row {
                width: parent.width
                spacing: 10
                Text {
                    objectName: "remote-detail"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - change.width - 10 - (spinner.visible ? spinner.width + 10 : 0)
                    text: root.remote.detail || ""
                    font: Kit.systemFont(12.5)
                    color: Colours.ink2
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                LoadingSpinner {
                    id: spinner
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.remote.loading === true
                    label: "Loading " + (root.remote.name || "")
                }
                BrandButton {
                    id: change
                    objectName: "remote-change"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Change"
                    kind: 1
                    size: 2
                    onClicked: root.change()
                }
            }
        }
    }
}
