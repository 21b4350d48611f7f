import QtQuick
import AmberMoxel.Kit

// "Goes with": one row per template pack that goes with a phrasebook, with Open for a known pack
// and its teach control. `kit` is a `KitLinks`; nothing shows when no pack goes with it.
PaperGroup {
    id: root
    property var kit: null
    property string phrasebookID
    property string phrasebook
    // Counts the kit's changes: the packs are read again on each, and for each phrasebook given.
    property int revision: 0
    readonly property var packs: kit && revision >= 0 ? kit.packs(phrasebookID) : []
    visible: packs.length > 0
    label: "Goes with"
    width: Math.min(640, parent ? parent.width : 640)
    Connections {
        target: root.kit
        function onChanged() { root.revision++ }
    }
    Repeater {
        // The rows are the repeater's siblings; the repeater itself takes no row.
        visible: false
        model: root.packs
        delegate: PaperRow {
            required property var modelData
            objectName: "kit-pack-" + modelData.id
            title: modelData.title
            symbol: "shippingbox"
            tile: modelData.known ? Colours.success : "transparent"
            detail: modelData.summary
            CopperLink {
                objectName: "kit-open"
                visible: modelData.known
                anchors.verticalCenter: parent.verticalCenter
                text: "Open"
                tooltip: modelData.openHelp
                onClicked: root.kit.open(modelData.id, root.phrasebookID, root.phrasebook)
            }
            Item { width: 6; height: 1 }
            LearnControl {
                anchors.verticalCenter: parent.verticalCenter
                state: modelData.state
                knows: "Knows this"
                name: modelData.name
                small: true
                onTeach: root.kit.teach(modelData.id, root.phrasebookID)
            }
        }
    }
}
