import QtQuick
import AmberMoxel.Kit

// The list of steps at the wizard's left: a marker and the title of each; a finished step's entry
// goes back to it, the current and coming ones do nothing. Read as "Setup progress".
Column {
    id: list
    property var titles: []
    property int current: 0
    signal picked(int index)
    spacing: 16
    Accessible.role: Accessible.List
    Accessible.name: "Setup progress"

    Repeater {
        model: list.titles
        delegate: Item {
            id: entry
            required property int index
            required property string modelData
            readonly property bool done: index < list.current
            readonly property bool isCurrent: index === list.current
            objectName: "step-entry-" + index
            width: 140
            height: 20
            Accessible.role: done ? Accessible.Button : Accessible.ListItem
            Accessible.name: done ? "Step " + (index + 1) + ", " + modelData + ", done. Go back"
                                  : "Step " + (index + 1) + " of " + list.titles.length + ", " + modelData
            Accessible.selected: isCurrent
            Accessible.onPressAction: if (done) list.picked(index)

            StepMarker {
                id: marker
                anchors.verticalCenter: parent.verticalCenter
                done: entry.done
                current: entry.isCurrent
            }
            Text {
                anchors.left: marker.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData
                font: Kit.systemFont(13.5, entry.isCurrent ? Font.DemiBold : Font.Normal)
                color: entry.isCurrent ? Colours.ink : entry.done ? Colours.ink2 : Colours.ink4
                textFormat: Text.PlainText
            }
            Hand { active: entry.done }
            TapHandler { enabled: entry.done; onTapped: list.picked(entry.index) }
        }
    }
}
