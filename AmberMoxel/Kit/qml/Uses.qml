import QtQuick
import AmberMoxel.Kit

// A wrapping row of small capsule chips, each a symbol and a short text; past `limit` the rest
// fold into one chip "+N" whose tooltip lists them, one per line. `labels`: [[symbol, text], …].
FlowLayout {
    id: root
    property var labels: []
    property int limit: 2147483647
    readonly property var shown: labels.slice(0, Math.max(0, limit))
    readonly property var hidden: labels.slice(Math.max(0, limit))
    spacing: 6
    lineSpacing: 6

    component Chip: Item {
        id: chip
        property string symbol
        property string text
        property string tip
        implicitWidth: row.implicitWidth + 18
        implicitHeight: 24
        // Never narrower than its text: a flow that gives it less leaves it whole.
        Rectangle { objectName: "chipFill"; width: chip.implicitWidth; height: parent.height; radius: height / 2; color: Colours.inkTint(0.06, Colours.look) }
        Row {
            id: row
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            SymbolIcon {
                visible: chip.symbol !== ""
                name: chip.symbol
                pointSize: 11
                color: Colours.ink2
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "chipText"
                text: chip.text
                font: Kit.systemFont(12)
                color: Colours.ink2
                maximumLineCount: 1
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        HoverHandler { id: hover }
        ToolTipText { shown: hover.hovered; text: chip.tip }
    }

    Repeater {
        visible: false
        model: root.shown
        Chip {
            required property var modelData
            objectName: "useChip"
            symbol: modelData[0]
            text: modelData[1]
        }
    }
    Chip {
        objectName: "moreChip"
        visible: root.hidden.length > 0
        text: "+" + root.hidden.length
        tip: root.hidden.map(pair => pair[1]).join("\n")
    }
}
