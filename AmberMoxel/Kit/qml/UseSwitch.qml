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
    // The label, on its optical centre. Its words cross-fade with the swap motion when `inUse`
    // changes (at once under Reduce Motion): the in-use words over the others. While busy both
    // read "Getting…", so the change to and from busy shows at once.
    Item {
        id: label
        objectName: "use-label"
        readonly property string text: root.busy ? "Getting…" : root.inUse ? "In use" : "Use"
        anchors.verticalCenter: parent.verticalCenter
        width: root.inUse ? onWords.implicitWidth : offWords.implicitWidth
        height: Math.max(onWords.implicitHeight, offWords.implicitHeight)
        Accessible.ignored: true
        OpticalLabel {
            id: onWords
            objectName: "use-label-on"
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            height: label.height
            text: root.busy ? "Getting…" : "In use"
            size: 13
            weight: Font.DemiBold
            color: Colours.copperText
            opacity: root.inUse ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
        }
        OpticalLabel {
            id: offWords
            objectName: "use-label-off"
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            height: label.height
            text: root.busy ? "Getting…" : "Use"
            size: 13
            weight: Font.DemiBold
            color: root.busy ? Colours.copperText : Colours.ink2
            opacity: root.inUse ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
        }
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
