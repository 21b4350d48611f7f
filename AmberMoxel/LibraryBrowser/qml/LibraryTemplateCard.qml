import QtQuick
import AmberMoxel.Kit

// One library template in the Templates search: its trigger, its label, the start of its text and
// the pack it comes from, and a small Teach button that learns just it. The card itself does
// nothing when pressed. `item` is the model's map of the template.
PaperCard {
    id: root
    property var item: ({})
    property string prefix: ""
    property bool namesPack: true
    // What draws the start of the text: an item with `source` (the template's text) and `spoken`.
    property Component preview: null
    signal teach()
    implicitHeight: 188
    height: 188
    Accessible.role: Accessible.Grouping
    Accessible.name: Kit.triggerSpoken(prefix, item.trigger || "") + ", " + (item.label || "") + ", " + (item.oneLine || "") + ", in " + (item.packName || "")

    Column {
        x: 16
        y: 14
        width: root.width - 32
        spacing: 8
        TriggerChip { prefix: root.prefix; name: root.item.trigger || ""; size: 1 }
        Text {
            objectName: "library-card-label"
            width: parent.width
            text: root.item.label || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            font: Kit.serif(16, Font.Medium)
            color: Colours.ink
        }
        // The start of the text, three lines at most: drawn by the host's `preview` (its blanks
        // as chips), made with the text as its `source` and its reading on one line as `spoken`;
        // without one, the text as it is written.
        Item {
            id: previewSlot
            objectName: "library-card-preview"
            width: parent.width
            height: Math.min(69, drawn ? drawn.height : written.height)
            clip: true
            property var drawn: null
            function make() {
                if (drawn) drawn.destroy()
                drawn = root.preview ? root.preview.createObject(previewSlot, {source: root.item.text || "", spoken: root.item.oneLine || ""}) : null
            }
            Component.onCompleted: make()
            Connections {
                target: root
                function onPreviewChanged() { previewSlot.make() }
                function onItemChanged() { previewSlot.make() }
            }
            Text {
                id: written
                visible: previewSlot.drawn === null
                width: parent.width
                height: Math.min(implicitHeight, 69)
                text: root.item.text || ""
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 3
                textFormat: Text.PlainText
                font: Kit.systemFont(12.5)
                color: Colours.ink2
            }
        }
    }
    Item {
        x: 16
        width: root.width - 32
        height: 40
        y: root.height - height - 6
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
        Text {
            objectName: "library-card-pack"
            visible: root.namesPack
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - teachButton.width - 12
            text: root.item.packName || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Kit.systemFont(12)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
        TeachButton {
            id: teachButton
            objectName: "teach"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            small: true
            text: "Teach"
            symbol: "sparkles"
            symbolColor: Colours.triggerPrefix
            Accessible.name: "Teach Moxel " + (root.item.label || "")
            HoverHandler { id: hover }
            ToolTipText { shown: hover.hovered; text: "Teach Moxel " + (root.item.label || "") }
            onClicked: root.teach()
        }
    }
}
