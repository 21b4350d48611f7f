import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// One extension of the gallery's shelves on paper: its symbol (copper once Moxel knows it), name
// and second line with the mascot's face for one made by Amber Moxel, and what teaching it takes
// (`item.control`: a check mark once Moxel knows it, after "What’s new" when the library has a
// newer version; Learning…; "Allow first" while other people's extensions are not allowed, which
// asks to allow them; Unlearn for a broken one the library cannot teach again; else Teach). A click opens its page
// (shrinking it a little while pressed); the pointer over it raises the card and puts it in the
// spotlight. On the gallery's shelves the tile in the spotlight is `lit` (the copper ring), and
// the keyboard grid's current tile (`card` equal to `focusedCard`) wears the focus ring.
Item {
    id: root
    property var item: ({})
    property bool lit: false
    property string card
    property string focusedCard
    readonly property bool keyed: card.length > 0 && focusedCard === card
    readonly property bool own: item.byOthers !== true
    readonly property string control: item.control || "teach"
    signal teach()
    signal allow()
    signal unlearn()
    signal open()
    signal reach()
    // The width kept free at the row's end for the control.
    readonly property real room: ({ knows: 16, whatsNew: 100, learning: 84, allowFirst: 82, unlearn: 56 })[root.control] || 66
    implicitHeight: Math.max(tile.height, words.implicitHeight, controlRow.implicitHeight) + 24
    scale: tap.pressed && !pressOnButton ? 0.985 : 1
    Accessible.role: Accessible.Button
    Accessible.name: (item.name || "") + (own ? ", by Amber Moxel" : "") + ", " + (item.line || "")
    Accessible.description: help.text
    Accessible.selected: lit
    Accessible.focusable: card.length > 0
    Accessible.focused: keyed

    // A resting card of paper that rises while pointed at; the lit tile wears the copper ring.
    PaperCard {
        id: surface
        objectName: "tileSurface"
        anchors.fill: parent
        // Sized by the tile, not by what it holds.
        implicitWidth: 0
        implicitHeight: 0
        radius: 12
        lift: 1
        selected: root.lit

        // The pointing hand over the whole card, under the face so that its own help sees the pointer.
        Hand { objectName: "tileHand" }
        SymbolTile {
            id: tile
            objectName: "tileSymbol"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.item.symbol || "puzzlepiece.extension"
            side: 30
            tint: root.item.knows === true ? Colours.copper : "transparent"
        }
        Column {
            id: words
            x: tile.x + tile.width + 10
            // The name and line end before the room kept for the control (wider when the control is).
            width: Math.max(0, surface.width - x - 10 - 8 - 10 - Math.max(root.room, controlRow.width) - 14)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                objectName: "tileName"
                width: parent.width
                text: root.item.name || ""
                font: Kit.systemFont(14, Font.DemiBold)
                color: Colours.ink
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Row {
                width: parent.width
                spacing: 6
                Text {
                    objectName: "tileLine"
                    width: Math.min(implicitWidth, parent.width - (face.visible ? face.width + parent.spacing : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.item.line || ""
                    // A slash command in the monospaced face.
                    font: root.item.command === true ? Kit.monoFont(12.5) : Kit.systemFont(12.5)
                    color: Colours.inkNote
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                // Made by Amber Moxel.
                SymbolTile {
                    id: face
                    objectName: "tileFace"
                    visible: root.own
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "moxel:face"
                    side: 16
                    HoverHandler { id: faceHover }
                    ToolTipText { objectName: "tileFaceHelp"; shown: faceHover.hovered; text: "Made by Amber Moxel" }
                }
            }
        }
        Row {
            id: controlRow
            objectName: "tileControl"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LearnTag {
                objectName: "tileWhatsNew"
                visible: root.control === "whatsNew"
                anchors.verticalCenter: parent.verticalCenter
                text: "What\u2019s new"
                tone: "new"
            }
            SymbolIcon {
                objectName: "tileKnows"
                visible: root.control === "knows" || root.control === "whatsNew"
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                pointSize: 13
                weight: Font.Bold
                color: Colours.successText
                Accessible.role: Accessible.StaticText
                Accessible.name: "Moxel knows " + (root.item.name || "")
            }
            LearningLabel {
                objectName: "tileLearning"
                visible: root.control === "learning"
                anchors.verticalCenter: parent.verticalCenter
                small: true
            }
            // The shared "Allow first", which asks to allow extensions from other people.
            Item {
                id: allowControl
                objectName: "tileAllowFirst"
                visible: root.control === "allowFirst"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: allowNote.implicitWidth
                implicitHeight: allowNote.implicitHeight
                width: implicitWidth
                height: implicitHeight
                opacity: allowTap.pressed ? 0.7 : 1
                Accessible.role: Accessible.Button
                Accessible.name: "Allow first"
                Accessible.description: "Allow extensions from other people first, at the head of the community\u2019s shelf"
                Accessible.onPressAction: root.allow()
                AllowFirst { id: allowNote; objectName: "tileAllowFirstNote"; Accessible.ignored: true }
                TapHandler { id: allowTap; onTapped: root.allow() }
            }
            TeachButton {
                id: teachButton
                objectName: "tileTeach"
                visible: root.control === "teach"
                anchors.verticalCenter: parent.verticalCenter
                small: true
                text: "Teach"
                Accessible.name: text + " " + (root.item.name || "")
                onClicked: root.teach()
            }
            UnlearnLink {
                id: unlearnLink
                objectName: "tileUnlearn"
                visible: root.control === "unlearn"
                anchors.verticalCenter: parent.verticalCenter
                name: root.item.name || ""
                fromLibrary: false
                place: "its page"
                size: 12.5
                onUnlearn: root.unlearn()
            }
        }
    }
    KeyboardRing { objectName: "ring"; visible: root.keyed; cornerRadius: 12 }
    HoverHandler { id: hover; onHoveredChanged: if (hovered) root.reach() }
    // Over the face the face's own help shows instead.
    ToolTipText { id: help; objectName: "tileHelp"; shown: hover.hovered && !faceHover.hovered; text: "See how " + (root.item.name || "") + " works" }
    // Its buttons' own taps reach this handler too: those do only what the button says. A tap on
    // the check mark or Learning… opens the page like the rest of the tile.
    // Decided as the press begins: a button's own click may hide it before the tap ends.
    property bool pressOnButton: false
    function onButton(position) {
        for (const button of [teachButton, allowControl, unlearnLink]) {
            if (button.visible && button.contains(button.mapFromItem(root, position))) return true
        }
        return false
    }
    TapHandler {
        id: tap
        onPressedChanged: if (pressed) root.pressOnButton = root.onButton(point.position)
        onTapped: if (!root.pressOnButton) root.open()
    }
}
