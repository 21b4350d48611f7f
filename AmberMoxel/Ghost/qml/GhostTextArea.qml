import QtQuick
import AmberMoxel.Ghost

// A multi-line field whose rest is guessed 0.6 s after the last edit; Tab accepts the guess,
// Escape removes it. It grows while a guess at its end wraps onto more lines.
Item {
    id: area
    property GhostTextAreaModel areaModel: null
    property font font: Qt.font({ pixelSize: 13 })
    property color color: GhostPalette.ink
    readonly property alias textView: ghost
    readonly property alias editor: edit
    // One line of the font: its ascent, descent and the leading between lines.
    readonly property real lineHeight: Math.ceil(metrics.height + metrics.leading)

    implicitWidth: 200
    implicitHeight: Math.max(lineHeight, edit.contentHeight, ghost.guessBottom)

    FontMetrics { id: metrics; font: area.font }

    TextEdit {
        id: edit
        anchors.fill: parent
        font: area.font
        color: area.color
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        selectByMouse: true
        focus: true
        cursorDelegate: Item {}
        Accessible.name: area.areaModel ? area.areaModel.title : ""

        GhostTextView {
            id: ghost
            anchors.fill: parent
            editor: edit
        }
    }

    Component.onCompleted: {
        if (areaModel) {
            areaModel.attach(ghost)
            if (areaModel.focusOnAppear)
                Qt.callLater(function () { edit.forceActiveFocus() })
        }
    }
}
