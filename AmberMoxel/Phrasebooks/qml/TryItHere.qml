import QtQuick
import AmberMoxel.Kit
import "../../Home/qml"

// A box to try a phrasebook in: the title with numbered steps, the practice field where the
// program's own suggestions show as the user types, and the line naming the two accept keys.
Column {
    id: root
    property var app: null
    property var steps: []
    property string placeholder
    property string wordAccept
    property string allAccept
    spacing: 12

    Row {
        spacing: 18
        Text {
            objectName: "try-title"
            anchors.verticalCenter: parent.verticalCenter
            text: "Try it here"
            // At least 12 points more before the steps.
            rightPadding: root.steps.length > 0 ? 12 : 0
            font: Kit.serif(21)
            color: Colours.ink
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: root.steps
            Row {
                required property string modelData
                required property int index
                objectName: "try-step-" + (index + 1)
                spacing: 7
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: (index + 1) + " " + modelData
                Item {
                    width: 22; height: 22
                    Rectangle { anchors.fill: parent; radius: 11; color: Colours.copperTint(0.14, Colours.look) }
                    Text {
                        anchors.centerIn: parent
                        text: index + 1
                        font: Kit.systemFont(13, Font.Bold)
                        color: Colours.copper
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    font: Kit.systemFont(13.5)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
            }
        }
    }

    Item {
        id: surface
        width: root.width
        height: field.height + 28
        PaperSurface {
            cornerRadius: 16
            fill: Colours.paper
            edge: Colours.edgeAt(0.07, Colours.look)
            shadowY: 8; shadowBlur: 22; shadowAlpha: 0.07
        }
        TryItField {
            id: field
            objectName: "try-it-field"
            x: 18; y: 14
            width: surface.width - 36
            app: root.app
            placeholder: root.placeholder
            label: "Try it here"
        }
        HoverHandler { cursorShape: Qt.IBeamCursor }
        TapHandler { onTapped: field.editor.forceActiveFocus() }
    }

    Row {
        objectName: "keys-line"
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: root.wordAccept + " takes the next word, or runs a command. " + root.allAccept + " all of it"
        KeyCombo { label: root.wordAccept; capHeight: 22; spacing: 5; anchors.verticalCenter: parent.verticalCenter }
        // On the caps' middle by the middle of its lower-case letters.
        OpticalLabel {
            objectName: "keys-word-text"
            height: parent.height
            text: "takes the next word, or runs a command"
            size: 13
            aim: 0
            color: Colours.ink2
        }
        // Ten points in all before the next caps.
        Item { width: 4; height: 1 }
        KeyCombo { label: root.allAccept; capHeight: 22; spacing: 5; anchors.verticalCenter: parent.verticalCenter }
        // On the caps' middle by the middle of its lower-case letters.
        OpticalLabel {
            objectName: "keys-all-text"
            height: parent.height
            text: "all of it"
            size: 13
            aim: 0
            color: Colours.ink2
        }
    }
}
