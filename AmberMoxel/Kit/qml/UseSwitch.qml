import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// Whether a phrasebook is in use, and the switch that puts it in use or takes it out. While
// `busy` a spinner takes the switch's 38 × 22 place. It keeps no state: flipping it asks `switched`,
// and it follows `inUse` as its owner draws it again.
Row {
    id: root
    property string name
    property bool inUse: false
    property bool busy: false
    signal switched(bool on)
    spacing: 9
    Text {
        objectName: "use-label"
        anchors.verticalCenter: parent.verticalCenter
        text: root.busy ? "Getting…" : root.inUse ? "In use" : "Use"
        font: Kit.systemFont(13, Font.DemiBold)
        color: root.busy || root.inUse ? Colours.copperText : Colours.ink2
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    Item {
        objectName: "use-spinner"
        visible: root.busy
        width: 38; height: 22
        anchors.verticalCenter: parent.verticalCenter
        Controls.BusyIndicator { anchors.centerIn: parent; width: 18; height: 18; running: root.busy }
    }
    AppSwitch {
        id: toggle
        objectName: "use-switch"
        visible: !root.busy
        anchors.verticalCenter: parent.verticalCenter
        checked: root.inUse
        label: "Use " + root.name
        Accessible.description: root.inUse ? "Stops using it" : "Moxel’s suggestions use its words while it is on"
        onToggled: function(on) {
            root.switched(on)
            // Back to the owner's state; a change made comes back through `inUse`.
            checked = Qt.binding(function() { return root.inUse })
        }
        HoverHandler { id: hover }
        ToolTipText {
            shown: hover.hovered
            text: root.inUse ? "Stop using " + root.name + ". Its words stay on this computer."
                             : "Use " + root.name + " while you write in its field"
        }
    }
}
