import QtQuick
import AmberMoxel.Kit

// A quiet line in place of a grid, with an optional action after it.
Row {
    id: root
    property string text
    property string action
    signal acted()
    spacing: 10
    topPadding: 6
    bottomPadding: 6
    Text {
        objectName: "quiet"
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font: Kit.systemFont(13)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    CopperLink {
        objectName: "quiet-action"
        visible: root.action.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: root.action
        size: 13
        onClicked: root.acted()
    }
}
