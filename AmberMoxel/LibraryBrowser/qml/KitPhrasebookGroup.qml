import QtQuick
import AmberMoxel.Kit

// "Goes with": the phrasebook of a pack, how it helps, a link to its words on its page in Add-ons
// and its switch (an install it needs is announced). `kit` is a `KitLinks`; nothing shows when
// the pack has no phrasebook. The phrasebook's words are asked for once it is found.
PaperGroup {
    id: root
    property var kit: null
    property string packID
    // Counts the kit's changes: the phrasebook is read again on each.
    property int revision: 0
    readonly property var book: kit && revision >= 0 ? kit.phrasebook(packID) : ({})
    readonly property string bookID: book.id || ""
    visible: bookID.length > 0
    label: "Goes with"
    width: Math.min(640, parent ? parent.width : 640)
    onBookIDChanged: if (kit && bookID.length > 0) kit.readWords(packID)
    Component.onCompleted: if (kit && bookID.length > 0) kit.readWords(packID)
    Connections {
        target: root.kit
        function onChanged() { root.revision++ }
    }
    PaperRow {
        objectName: "kit-phrasebook"
        title: root.book.title || ""
        symbol: "character.book.closed"
        tile: root.book.inUse ? Colours.copper : "transparent"
        detail: root.book.helps || ""
        CopperLink {
            objectName: "kit-words"
            anchors.verticalCenter: parent.verticalCenter
            text: "See its words"
            tooltip: root.book.wordsHelp || ""
            onClicked: root.kit.seeWords(root.packID)
        }
        Item { width: 6; height: 1 }
        UseSwitch {
            objectName: "kit-use"
            anchors.verticalCenter: parent.verticalCenter
            name: root.book.name || ""
            inUse: !!root.book.inUse
            busy: !!root.book.busy
            onSwitched: function(on) { root.kit.setUse(root.packID, on, true) }
        }
    }
}
