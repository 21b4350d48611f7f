import QtQuick
import AmberMoxel.Kit

// The one-line link a phrasebook's card shows to the first template pack that goes with it.
// `kit` is a `KitLinks`; nothing shows when no pack goes with the phrasebook.
Item {
    id: root
    property var kit: null
    property string phrasebookID
    property string phrasebook
    // Counts the kit's changes: the packs are read again on each, and for each phrasebook given.
    property int revision: 0
    readonly property var packs: kit && revision >= 0 ? kit.packs(phrasebookID) : []
    readonly property var pack: packs.length > 0 ? packs[0] : null
    visible: pack !== null
    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, 18)
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: pack ? pack.spoken : ""
    Accessible.onPressAction: root.activate()
    Keys.onSpacePressed: root.activate()
    function activate() { if (pack) kit.open(pack.id, phrasebookID, phrasebook) }
    Connections {
        target: root.kit
        function onChanged() { root.revision++ }
    }
    Row {
        id: row
        spacing: 4
        anchors.verticalCenter: parent.verticalCenter
        SymbolIcon { name: "shippingbox"; pointSize: 10.5; weight: Font.Medium; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
        Text { objectName: "kit-link-name"; text: root.pack ? root.pack.name : ""; font: Kit.systemFont(12); color: Colours.ink2; elide: Text.ElideRight; maximumLineCount: 1; textFormat: Text.PlainText }
    }
    Hand { }
    TapHandler { onTapped: root.activate() }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: root.pack ? root.pack.help : "" }
}
