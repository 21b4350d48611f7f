import QtQuick
import AmberMoxel.Kit

// One template in the panel: its trigger chip, label, scope and use count over a one-line
// preview; the chosen row is washed in copper and shows what Return does.
Item {
    id: root
    property var row: ({})
    property string prefix
    signal hovered()
    signal activated(bool option)
    readonly property bool chosen: row.chosen === true
    implicitHeight: column.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: prefix + row.trigger + ", " + row.label
    Accessible.description: row.blanks ? "Return opens the fill card" : "Return inserts it"
    Accessible.onPressAction: root.activated(false)

    Rectangle { anchors.fill: parent; radius: 10; color: root.chosen ? Colours.copperTint(0.12, Colours.look) : "transparent" }
    Column {
        id: column
        x: 12
        y: 8
        width: root.width - 24
        spacing: 3
        Row {
            width: parent.width
            spacing: 8
            TriggerChip { id: chip; prefix: root.prefix; name: root.row.trigger || ""; size: 1 }
            Text {
                id: label
                width: Math.max(0, parent.width - chip.width - scope.width - (uses.visible ? uses.implicitWidth : 0) - 36)
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.label || ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Rectangle {
                id: scope
                visible: (root.row.scope || "") !== ""
                width: visible ? scopeText.implicitWidth + 14 : 0
                height: 19
                radius: 9.5
                anchors.verticalCenter: parent.verticalCenter
                color: Colours.inkTint(0.07, Colours.look)
                Text { id: scopeText; anchors.centerIn: parent; text: root.row.scope || ""; font: Kit.systemFont(13, Font.DemiBold); color: Colours.ink2; textFormat: Text.PlainText }
            }
            Text {
                id: uses
                visible: (root.row.uses || 0) >= 1
                anchors.verticalCenter: parent.verticalCenter
                text: (root.row.uses || 0) + "×"
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
        }
        PreviewLine {
            width: parent.width - (root.chosen ? 62 : 0)
            topPadding: 2
            objectName: "panel-row-preview"
            pieces: root.row.previewPieces || []
            color: Colours.ink2
            Accessible.ignored: true
        }
    }
    Row {
        visible: root.chosen
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 10
        anchors.bottomMargin: 7
        spacing: 5
        Accessible.ignored: true
        Text { text: root.row.blanks ? "Fill" : "Insert"; font: Kit.systemFont(13, Font.DemiBold); color: Colours.copperText; textFormat: Text.PlainText }
        Text { text: "↩"; font: Kit.systemFont(11, Font.DemiBold); color: Colours.copperText; textFormat: Text.PlainText }
    }
    HoverHandler { onHoveredChanged: if (hovered) root.hovered() }
    Hand { active: true }
    TapHandler { onTapped: (point) => root.activated((point.modifiers & Qt.AltModifier) !== 0) }
}
