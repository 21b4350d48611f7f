import QtQuick
import AmberMoxel.Kit

// One extension of the gallery's shelves on paper: its symbol, name and second line, and what
// teaching it takes (Knows, Update, Teach, Learning…, or the reason its file cannot run). A click
// opens its page; the pointer over it puts it in the spotlight. On the gallery's shelves the
// tile in the spotlight is `lit` (the copper ring), and the keyboard grid's current tile (`card`
// equal to `focusedCard`) wears the focus ring.
Item {
    id: root
    property var item: ({})
    property bool lit: false
    property string card
    property string focusedCard
    readonly property bool keyed: card.length > 0 && focusedCard === card
    signal teach()
    signal allow()
    signal open()
    signal reach()
    implicitHeight: 74
    Accessible.role: Accessible.Button
    Accessible.name: (item.name || "") + ", " + (item.line || "")
    Accessible.selected: lit
    Accessible.focusable: card.length > 0
    Accessible.focused: keyed

    PaperSurface {
        objectName: "tileSurface"
        cornerRadius: 14
        fill: Colours.paper
        edge: root.lit ? "transparent" : Colours.edgeAt(0.07, Colours.look)
        shadowY: 8
        shadowBlur: root.lit ? 20 : 22
        shadowAlpha: root.lit ? 0.10 : 0.07
    }
    SelectionRing { objectName: "tileLit"; shown: root.lit; cornerRadius: 14 }
    KeyboardRing { objectName: "ring"; visible: root.keyed; cornerRadius: 14 }
    HoverHandler { onHoveredChanged: if (hovered) root.reach() }
    // Its buttons' own taps reach this handler too: those do only what the button says. A tap on
    // a label of the control (Knows this, Learning…) opens the page like the rest of the tile.
    // Decided as the press begins: a button's own click may hide it before the tap ends.
    property bool pressOnButton: false
    function onButton(position) {
        for (const button of [teachButton, allowLink]) {
            if (button.visible && button.contains(button.mapFromItem(root, position))) return true
        }
        return false
    }
    TapHandler {
        onPressedChanged: if (pressed) root.pressOnButton = root.onButton(point.position)
        onTapped: if (!root.pressOnButton) root.open()
    }
    Hand { }

    SymbolTile { id: tile; x: 14; anchors.verticalCenter: parent.verticalCenter; symbol: root.item.symbol || "puzzlepiece.extension"; side: 36 }
    Column {
        x: tile.x + 36 + 12
        width: control.x - x - 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "tileName"
            width: parent.width
            text: root.item.name || ""
            font: Kit.systemFont(13.5, Font.DemiBold)
            color: Colours.ink
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            objectName: "tileLine"
            width: parent.width
            text: root.item.broken ? root.item.broken : (root.item.line || "")
            font: Kit.systemFont(12)
            color: root.item.broken ? Colours.danger : Colours.ink2
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    Row {
        id: control
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        KnowsBadge { objectName: "tileKnows"; visible: root.item.knows === true && !root.item.update; title: "Knows this" }
        Text {
            objectName: "tileLearning"
            visible: root.item.installing === true
            text: "Learning\u2026"
            font: Kit.systemFont(12, Font.Medium)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
        CopperLink {
            id: allowLink
            objectName: "tileAllowFirst"
            visible: root.item.installing !== true && root.item.allowFirst === true
            text: "Allow first"
            size: 12.5
            tooltip: "Allow extensions from other people to teach it"
            onClicked: root.allow()
        }
        TeachButton {
            id: teachButton
            objectName: "tileTeach"
            visible: root.item.installing !== true && root.item.allowFirst !== true && root.item.learnable === true
                     && (root.item.knows !== true || root.item.update === true)
            small: true
            text: root.item.update === true ? "Update" : "Teach"
            Accessible.name: text + " " + (root.item.name || "")
            onClicked: root.teach()
        }
    }
}
