import QtQuick
import AmberMoxel.Kit

// One item of the fill card's sentence: a piece of a word, a blank's capsule (a checkbox for a
// part that can be switched off), the drawn caret or the Tab hint after a guess.
Item {
    id: piece
    required property var modelData
    readonly property string kind: modelData.kind
    readonly property bool isText: kind === "text" || kind === "marked"
    implicitWidth: kind === "cursor" ? 2
                   : kind === "tab" ? tabCap.implicitWidth + 6
                   : kind === "capsule" ? (modelData.checkbox ? 22 : capsuleText.implicitWidth + 14)
                   : words.implicitWidth
    implicitHeight: 22
    width: implicitWidth
    height: implicitHeight

    Text {
        id: words
        visible: piece.isText
        anchors.verticalCenter: parent.verticalCenter
        text: piece.isText ? piece.modelData.text : ""
        font.pixelSize: 14
        font.bold: piece.modelData.bold === true
        font.italic: piece.modelData.italic === true
        font.family: piece.modelData.code === true ? "monospace" : Qt.application.font.family
        font.strikeout: piece.modelData.style === "struck"
        color: piece.modelData.style === "guess" ? Colours.copper
               : piece.modelData.style === "placeholder" ? Colours.ink4
               : piece.modelData.style === "struck" ? Colours.ink4 : Colours.ink
    }
    Rectangle {
        visible: piece.kind === "cursor"
        width: 2
        height: 17
        anchors.verticalCenter: parent.verticalCenter
        color: Colours.copper
    }
    KeyCap {
        id: tabCap
        visible: piece.kind === "tab"
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        key: "tab"
        capHeight: 16
    }
    Rectangle {
        id: capsule
        visible: piece.kind === "capsule"
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        radius: 6
        readonly property string look: piece.modelData.look || "done"
        color: look === "done" ? Colours.copperTint(0.14, Colours.look)
               : look === "reading" ? Colours.inkTint(0.03, Colours.look)
               : look === "off" ? "transparent" : Colours.inkTint(0.06, Colours.look)
        border.width: look === "echo" || look === "off" ? 1 : 0
        border.color: Colours.hairlineAt(0.2, Colours.look)
        opacity: look === "reading" ? 0.6 : 1
        Text {
            id: capsuleText
            visible: piece.modelData.checkbox !== true
            anchors.centerIn: parent
            text: piece.kind === "capsule" ? piece.modelData.text : ""
            font.pixelSize: 13
            font.strikeout: capsule.look === "off"
            color: piece.modelData.empty === true ? Colours.ink4 : Colours.ink2
        }
        Rectangle {
            visible: piece.modelData.checkbox === true
            anchors.centerIn: parent
            width: 13
            height: 13
            radius: 3
            color: piece.modelData.on === true ? Colours.copper : "transparent"
            border.width: 1
            border.color: piece.modelData.on === true ? Colours.copper : Colours.ink4
            SymbolIcon {
                visible: piece.modelData.on === true
                anchors.centerIn: parent
                name: "checkmark"
                pointSize: 8
                color: Colours.onFill
                width: 10
                height: 10
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: piece.kind === "capsule" && piece.modelData.index >= 0
            onClicked: fill.focusBlank(piece.modelData.index)
        }
    }
}
