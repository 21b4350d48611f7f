import QtQuick
import AmberMoxel.Kit

// The writing column: the heading with the day, the word count with Clear, Suggest or Cancel,
// and the scratchpad under them.
Item {
    id: root
    property var pageModel: null
    readonly property alias scratchpad: pad

    Row {
        id: header
        objectName: "write-header"
        width: root.width
        height: 32
        spacing: 10
        Eyebrow {
            id: heading
            objectName: "write-heading"
            anchors.verticalCenter: parent.verticalCenter
            dot: 0
            text: root.pageModel ? root.pageModel.heading : "Scratchpad"
        }
        Item {
            width: Math.max(10, header.width - heading.width - tail.width - 2 * header.spacing)
            height: 1
        }
        Row {
            id: tail
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text {
                objectName: "word-count"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel !== null && root.pageModel.words > 0
                text: root.pageModel ? root.pageModel.wordCount : ""
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            BrandButton {
                objectName: "clear"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel !== null && root.pageModel.words > 0
                text: "Clear"
                kind: 1
                size: 0
                onClicked: root.pageModel.clear()
            }
            BrandButton {
                objectName: "cancel"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel !== null && root.pageModel.manualPending
                text: "Cancel"
                kind: 1
                size: 0
                onClicked: root.pageModel.cancel()
            }
            BrandButton {
                objectName: "suggest"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel === null || !root.pageModel.manualPending
                enabled: root.pageModel !== null && root.pageModel.canSuggest
                text: "Suggest"
                kind: 0
                size: 0
                onClicked: root.pageModel.suggest()
            }
        }
    }

    ScratchpadEditor {
        id: pad
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        pageModel: root.pageModel
    }
}
