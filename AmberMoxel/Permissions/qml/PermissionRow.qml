import QtQuick
import AmberMoxel.Kit

// One row: a title, the detail line under it, and at the trailing edge either the "On" chip
// (when granted) or the button that helps.
Item {
    id: row
    property string title: ""
    property string detail: ""
    property bool granted: false
    property string actionTitle: ""
    property alias trailing: trailingSlot.data
    property bool customTrailing: false
    signal action()

    implicitHeight: Math.max(texts.implicitHeight, trailingSlot.implicitHeight) + 16
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: trailingSlot.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            text: row.title
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Colours.ink
            width: parent.width
            elide: Text.ElideRight
        }
        Text {
            text: row.detail
            font.pixelSize: 11
            color: Colours.ink2
            width: parent.width
            wrapMode: Text.Wrap
            visible: text.length > 0
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        // The custom view comes after the chip and the button; sized from its implicit size, not
        // from the children's rectangle, which follows this slot's own height.
        readonly property Item custom: row.customTrailing && children.length > 2 ? children[2] : null
        implicitWidth: custom ? custom.implicitWidth : (row.granted ? chip.implicitWidth : button.implicitWidth)
        implicitHeight: custom ? custom.implicitHeight : 24
        width: implicitWidth
        height: implicitHeight

        Rectangle {
            id: chip
            visible: !row.customTrailing && row.granted
            implicitWidth: chipText.implicitWidth + 16
            implicitHeight: 20
            width: implicitWidth
            height: implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            radius: 10
            color: Colours.successTint(0.14, Colours.look)
            Text {
                id: chipText
                anchors.centerIn: parent
                text: "On"
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Colours.successText
            }
        }
        PermissionButton {
            id: button
            visible: !row.customTrailing && !row.granted
            anchors.verticalCenter: parent.verticalCenter
            title: row.actionTitle
            onClicked: row.action()
        }
    }
}
