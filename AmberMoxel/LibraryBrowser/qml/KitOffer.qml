import QtQuick
import AmberMoxel.Kit

// Under the note of a pack just taught: the phrasebook that goes with it and its switch, over a
// hairline 10 points above. An install the switch needs is not announced again. `kit` is a
// `KitLinks`; nothing shows (no height) when the pack has no phrasebook.
Item {
    id: root
    property var kit: null
    property string packID
    // Counts the kit's changes: the phrasebook is read again on each.
    property int revision: 0
    readonly property var book: kit && revision >= 0 ? kit.phrasebook(packID) : ({})
    readonly property bool found: (book.id || "").length > 0
    visible: found
    implicitHeight: found ? 10 + row.height : 0
    Connections {
        target: root.kit
        function onChanged() { root.revision++ }
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: line.text

    Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
    Item {
        id: row
        y: 10
        width: parent.width
        height: Math.max(line.implicitHeight, use.implicitHeight)
        SymbolIcon {
            id: mark
            width: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "character.book.closed"
            pointSize: 13
            weight: Font.Medium
            color: root.book.inUse ? Colours.copper : Colours.ink2
            Accessible.ignored: true
        }
        Text {
            id: line
            objectName: "kit-offer-text"
            x: 26
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - 12 - use.width
            text: root.book.offer || ""
            font: Kit.systemFont(12.5)
            color: Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        UseSwitch {
            id: use
            objectName: "kit-offer-use"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: root.book.name || ""
            inUse: !!root.book.inUse
            busy: !!root.book.busy
            onSwitched: function(on) { root.kit.setUse(root.packID, on, false) }
        }
    }
}
