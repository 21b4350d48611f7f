import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// One phrasebook as a chip: a tick when it is in use, an empty circle when not, a spinner while
// it is being installed; a click switches it to the other state. Pointed at, it says what a click
// does; readers hear its state and what pressing it does.
Item {
    id: root
    property string name
    property bool inUse: false
    property bool busy: false
    readonly property string help: inUse ? "Stop using " + name : "Use " + name + " while you write in its field"
    signal flipped()
    implicitWidth: row.implicitWidth + 28
    implicitHeight: 34
    enabled: !busy
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: inUse
    readonly property string spoken: (inUse ? "In use" : "Not in use") + ". " + (inUse ? "Stops using it" : "Starts using it")
    Accessible.description: spoken
    Accessible.onPressAction: if (root.enabled) root.flipped()
    Keys.onSpacePressed: if (root.enabled) root.flipped()

    PaperSurface {
        capsule: true
        fill: Colours.paper
        edge: root.inUse ? "transparent" : Colours.hairlineAt(0.1, Colours.look)
    }
    Rectangle {
        visible: root.inUse
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1.5
        border.color: Colours.successTint(0.45, Colours.look)
    }
    Row {
        id: row
        x: 14
        height: root.height
        spacing: 8
        Item {
            width: 12; height: 12
            anchors.verticalCenter: parent.verticalCenter
            Controls.BusyIndicator { visible: root.busy; running: root.busy; anchors.fill: parent }
            SymbolIcon { visible: !root.busy && root.inUse; anchors.centerIn: parent; name: "checkmark"; pointSize: 10; weight: Font.Bold; color: Colours.successText }
            Rectangle {
                visible: !root.busy && !root.inUse
                anchors.centerIn: parent
                width: 11; height: 11; radius: 5.5
                color: "transparent"
                border.width: 1
                border.color: Colours.ink4
            }
        }
        // The name sits on its optical centre: the middle of its lower-case letters on the chip's.
        OpticalLabel {
            objectName: "chip-name"
            height: root.height
            text: root.name
            size: 13
            weight: Font.Medium
            aim: 0
            color: root.inUse ? Colours.ink : Colours.inkNote
        }
    }
    Hand { active: root.enabled }
    HoverHandler { id: hover }
    TapHandler { enabled: root.enabled; onTapped: root.flipped() }
    ToolTipText { objectName: "chip-help"; shown: hover.hovered; text: root.help }
}
