import QtQuick
import AmberMoxel.Kit
import "../../Phrasebooks/qml"

// The Add-ons tab's search box: the field looking through models, extensions and phrasebooks at
// once, and a chip per kind the results may be limited to.
Column {
    id: root
    objectName: "addons-search"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property QtObject find: pageModel ? pageModel.find : null
    spacing: 12

    PhraseSearch {
        objectName: "addons-search-field"
        width: Math.min(520, root.width)
        prompt: "Search models, extensions and phrasebooks"
        text: root.find ? root.find.query : ""
        onEdited: text => { if (root.find) root.find.query = text }
    }
    FlowLayout {
        objectName: "addons-kinds"
        width: root.width
        spacing: 8
        lineSpacing: 8
        Accessible.role: Accessible.Grouping
        Accessible.name: "Search only"
        Repeater {
            model: ["All", "Models", "Extensions", "Phrasebooks"]
            delegate: Item {
                id: chip
                required property string modelData
                readonly property bool chosen: root.find ? root.find.kind === modelData : false
                objectName: "kind-" + modelData
                implicitWidth: label.implicitWidth + 22
                implicitHeight: 26
                scale: tap.pressed ? 0.97 : 1
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                Accessible.selected: chosen
                Accessible.onPressAction: chip.activated()
                signal activated()
                onActivated: if (root.find) root.find.kind = modelData
                Rectangle {
                    objectName: "kind-fill"
                    anchors.fill: parent
                    radius: height / 2
                    color: chip.chosen ? Colours.copperTint(0.12, Colours.look) : Colours.inkTint(0.06, Colours.look)
                    // A new choice springs over; at once under Reduce Motion.
                    Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                }
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: chip.modelData
                    font: Kit.systemFont(12.5, chip.chosen ? Font.DemiBold : Font.Medium)
                    color: chip.chosen ? Colours.copperText : Colours.ink2
                    textFormat: Text.PlainText
                    Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                }
                Hand { }
                TapHandler { id: tap; onTapped: chip.activated() }
            }
        }
    }
}
