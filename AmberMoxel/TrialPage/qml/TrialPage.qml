import QtQuick
import AmberMoxel.Kit

// The trial page: the line its model gives.
Item {
    objectName: "trial-page"
    Text {
        objectName: "trial-line"
        anchors.centerIn: parent
        text: trialPage ? trialPage.line : ""
        font: Kit.systemFont(14)
        color: Colours.ink
        textFormat: Text.PlainText
    }
}
