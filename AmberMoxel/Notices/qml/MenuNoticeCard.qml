import QtQuick
import QtQuick.Window
import AmberMoxel.Kit

// A notice under the status icon: its symbol, title, message (up to three lines), the action's
// button when it has one, and the dismiss button. A window that never takes the focus.
Window {
    id: root
    objectName: "menu-notice"
    property string symbol
    property string title
    property string message
    property string actionTitle
    signal dismissed()
    signal acted()
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    width: 280
    height: row.implicitHeight + 24
    color: Colours.raisedSolid
    title: "Amber Moxel"

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Colours.hairlineAt(0.12, Colours.look)
        border.width: 1
    }

    Row {
        id: row
        x: 14
        y: 12
        width: root.width - 28
        spacing: 10

        Item {
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: root.symbol
                pointSize: 22
                color: Colours.ink
            }
        }

        Column {
            width: row.width - 28 - 22 - 2 * row.spacing
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "notice-title"
                width: parent.width
                text: Kit.plain(root.title)
                font: Kit.systemFont(13, Font.DemiBold)
                color: Colours.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                objectName: "notice-message"
                visible: root.message !== ""
                width: parent.width
                text: Kit.plain(root.message)
                font: Kit.systemFont(12)
                color: Colours.ink3
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Item {
                visible: root.actionTitle !== ""
                width: 1
                height: 6
            }
            BrandButton {
                objectName: "notice-action"
                visible: root.actionTitle !== ""
                text: root.actionTitle
                kind: 1
                size: 2
                onClicked: root.acted()
            }
        }

        Rectangle {
            objectName: "notice-dismiss"
            width: 22
            height: 22
            radius: 11
            anchors.verticalCenter: parent.verticalCenter
            color: Colours.inkTint(0.06, Colours.look)
            Accessible.role: Accessible.Button
            Accessible.name: "Dismiss"
            Accessible.onPressAction: root.dismissed()
            SymbolIcon {
                anchors.centerIn: parent
                width: 10
                height: 10
                name: "xmark"
                pointSize: 10
                weight: 700
                color: Colours.ink2
            }
            Hand { active: true }
            HoverHandler { id: dismissHover }
            ToolTipText { shown: dismissHover.hovered; text: "Dismiss" }
            TapHandler { onTapped: root.dismissed() }
        }
    }
}
