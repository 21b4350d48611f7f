import QtQuick
import AmberMoxel.Kit

// An option's title (100 points wide, wrapping) beside its control, with what belongs under the
// control (its help line, its notes) indented to line up with it.
Column {
    id: root
    property string title
    default property alias control: slot.data
    property Item under: null
    spacing: 6
    Row {
        width: root.width
        spacing: 10
        Text {
            id: label
            objectName: "option-title"
            width: 100
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font: Kit.systemFont(13.5, Font.DemiBold)
            color: Colours.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Item {
            id: slot
            width: root.width - 110
            height: childrenRect.height
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Item {
        id: below
        x: 110
        width: root.width - 110
        height: root.under ? root.under.height : 0
        visible: root.under !== null
        children: root.under ? [root.under] : []
        onWidthChanged: if (root.under) root.under.width = width
        Component.onCompleted: if (root.under) root.under.width = width
    }
}
