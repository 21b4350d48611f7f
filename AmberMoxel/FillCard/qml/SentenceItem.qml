import QtQuick
import AmberMoxel.Kit

// One item of the fill card's sentence, on the sentence's 26-point line with its text on the
// line's baseline: a piece of a word, a blank's capsule (with the checkbox of a part that can be
// switched off), the drawn caret or the Tab hint after a guess.
Item {
    id: piece
    required property var modelData
    // The width left on the line from this item's place in its word: a word wider than the
    // line is narrowed to it, its text cut at the end.
    property real room: Infinity
    readonly property string kind: modelData.kind
    readonly property bool isText: kind === "text" || kind === "marked"
    readonly property font face: Kit.systemFont(13.5)
    // The line's baseline from its top: the font's ascent-to-descent centred in 26 points.
    readonly property real base: Kit.lineBoxBaseline(26, face)
    implicitWidth: kind === "cursor" ? 0
                   : kind === "tab" ? 8 + tab.implicitWidth
                   : kind === "capsule" ? capsule.width + 2
                   : words.width
    implicitHeight: 26
    width: implicitWidth
    height: implicitHeight
    baselineOffset: base

    // A piece's face: 13.5-point text; a marked piece semibold, italic or underlined as marked, or
    // in the 12.15-point monospaced face when it is code; struck through when struck.
    function wordFace(data) {
        const weight = data.bold === true ? Font.DemiBold : Font.Normal
        const f = data.kind === "marked" && data.code === true ? Kit.monoFont(12.15, weight)
                  : Kit.systemFont(13.5, data.kind === "marked" ? weight : Font.Normal)
        f.italic = data.kind === "marked" && data.code !== true && data.italic === true
        f.underline = data.kind === "marked" && data.link === true
        f.strikeout = data.style === "struck"
        return f
    }

    Text {
        id: words
        objectName: "sentence-text"
        visible: piece.isText
        y: piece.base - baselineOffset
        readonly property bool oneLine: piece.modelData.style === "guess" || piece.modelData.style === "placeholder"
        readonly property real widest: Math.max(0, oneLine ? Math.min(380, piece.room) : piece.room)
        width: Math.min(implicitWidth, widest)
        maximumLineCount: oneLine ? 1 : 100000
        elide: oneLine || implicitWidth > widest ? Text.ElideRight : Text.ElideNone
        textFormat: Text.PlainText
        text: piece.isText ? piece.modelData.text : ""
        font: piece.wordFace(piece.modelData)
        color: piece.kind === "marked" ? (piece.modelData.style === "struck" ? Colours.ink4 : Colours.ink)
               : piece.modelData.style === "guess" ? Colours.ghost
               : piece.modelData.style === "placeholder" ? Colours.ink3
               : piece.modelData.style === "struck" ? Colours.ink4 : Colours.ink
    }
    // The drawn caret of the sample lines at 13.5 points: no width, 0.17 of the size below the
    // baseline.
    Rectangle {
        visible: piece.kind === "cursor"
        x: -width / 2
        y: piece.base - (height - 0.17 * 13.5)
        width: 1.5
        height: 13.5 * 1.08
        radius: 0.75
        color: Colours.copper
    }
    // The Tab key's hint after a guess, 8 points after it.
    TabHintKeyItem {
        id: tab
        visible: piece.kind === "tab"
        x: 8
        y: (piece.height - height) / 2
        label: "tab"
        textSize: 13
    }

    // The capsule: 21 points high on the line, its words on the line's baseline.
    Rectangle {
        id: capsule
        objectName: "capsule"
        visible: piece.kind === "capsule"
        readonly property string look: piece.modelData.look || "done"
        readonly property bool active: piece.modelData.active === true
        readonly property bool empty: piece.modelData.empty === true
        readonly property bool clickable: piece.kind === "capsule" && piece.modelData.index >= 0
        readonly property font face: Kit.systemFont(13.5, Font.Medium)
        x: 1
        y: piece.base - Kit.lineBoxBaseline(21, face)
        width: Math.min(content.implicitWidth + 12, 400)
        height: 21
        radius: 6
        color: active ? Colours.copperTint(0.12, Colours.look)
               : look === "done" ? Colours.inkTint(0.07, Colours.look)
               : look === "echo" || look === "off" ? Colours.inkTint(0.035, Colours.look)
               : "transparent"
        border.width: active ? 1.5 : look === "todo" || look === "reading" ? 1 : 0
        border.color: active ? Colours.copper
                      : look === "todo" ? Colours.copperTint(0.45, Colours.look)
                      : Colours.hairlineAt(0.14, Colours.look)
        readonly property color foreground: look === "reading" ? Colours.ink3
                                            : empty ? Colours.ink3
                                            : active || look === "todo" ? Colours.copperText
                                            : look === "echo" ? Colours.ink2
                                            : look === "off" ? Colours.ink4 : Colours.ink
        Accessible.role: clickable ? Accessible.Button : Accessible.StaticText
        Accessible.name: piece.kind === "capsule" && piece.modelData.text !== "" ? piece.modelData.text : "Part of the text"
        Accessible.focusable: false

        Row {
            id: content
            x: 6
            width: capsule.width - 12
            height: parent.height
            spacing: 5
            // The checkbox of a part that can be switched off, the size of an 11-point symbol.
            Rectangle {
                id: box
                visible: piece.modelData.checkbox === true
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                radius: 2.5
                color: piece.modelData.on === true ? capsule.foreground : "transparent"
                border.width: 1.25
                border.color: capsule.foreground
                SymbolIcon {
                    visible: piece.modelData.on === true
                    anchors.centerIn: parent
                    name: "checkmark"
                    pointSize: 8
                    weight: Font.DemiBold
                    color: Colours.onFill
                    width: 8
                    height: 8
                }
            }
            Text {
                id: capsuleText
                visible: text !== ""
                y: Kit.lineBoxBaseline(21, capsule.face) - baselineOffset
                width: Math.min(implicitWidth, 400 - 12 - (box.visible ? box.width + content.spacing : 0))
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: piece.kind === "capsule" ? piece.modelData.text : ""
                font: capsule.face
                color: capsule.foreground
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: capsule.clickable
            cursorShape: capsule.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: fill.focusBlank(piece.modelData.index)
        }
    }
}
