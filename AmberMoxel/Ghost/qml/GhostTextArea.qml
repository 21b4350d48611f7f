import QtQuick
import AmberMoxel.Ghost

// A multi-line field whose rest is guessed 0.6 s after the last edit; Tab accepts the guess,
// Escape removes it. It grows while a guess at its end wraps onto more lines. With the model's
// fixed line height every line, the empty last one too, is that high with its glyphs centred.
Item {
    id: area
    property GhostTextAreaModel areaModel: null
    property font font: Qt.font({ pixelSize: 13 })
    property color color: GhostPalette.ink
    // The editor's name for tests and the page (its accessible name is the model's title).
    property string editorName: ""
    // Kept from assistive technology (an area out of sight).
    property bool editorIgnored: false
    property alias selectionColor: edit.selectionColor
    property alias selectedTextColor: edit.selectedTextColor
    readonly property alias textView: ghost
    readonly property alias editor: edit
    // One line: the model's fixed height, else the font's ascent, descent and leading.
    readonly property real lineHeight: areaModel && areaModel.lineHeight > 0 ? areaModel.lineHeight
                                                                            : Math.ceil(metrics.height + metrics.leading)

    implicitWidth: 200
    implicitHeight: Math.max(lineHeight, edit.contentHeight, ghost.guessBottom > 0 ? ghost.guessBottom + edit.y : 0)

    FontMetrics { id: metrics; font: area.font }

    TextEdit {
        id: edit
        objectName: area.editorName
        x: 0
        y: area.areaModel ? area.areaModel.lineShift : 0
        width: parent.width
        height: parent.height - y
        font: area.font
        color: area.color
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        selectByMouse: true
        focus: true
        cursorDelegate: Item {}
        Accessible.name: area.areaModel ? area.areaModel.title : ""
        Accessible.ignored: area.editorIgnored
        // Escape is the area's, before a shortcut of the window, while it has a guess to put
        // away or an owner to tell.
        Keys.onShortcutOverride: event => {
            event.accepted = event.key === Qt.Key_Escape
                && (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
                && (ghost.hasGuess || (area.areaModel !== null && area.areaModel.takesEscape))
        }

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
