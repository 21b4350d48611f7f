import QtQuick
import AmberMoxel.Kit

// The tab selector: one button per tab on a capsule track; the chosen tab sits on a raised pill
// that glides to a newly chosen tab. Read as a tab bar named "Sections". Tab reaches each tab in
// turn; the kit's ring shows the focused one, and Space or Return chooses it.
Item {
    id: tabs
    property var titles: []
    property int selection: 0
    signal picked(int index)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Sections"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Colours.tabTrack
    }
    // The pill: raised paper with its edge and a soft shadow one point down.
    Item {
        id: pill
        objectName: "pill"
        readonly property Item target: repeater.count > tabs.selection && tabs.selection >= 0 ? repeater.itemAt(tabs.selection) : null
        visible: target !== null
        x: target ? target.x + 3 : 0
        y: 3
        width: target ? target.width : 0
        height: 30
        Behavior on x { MotionAnimation { motion: Motion.Move } }
        Behavior on width { MotionAnimation { motion: Motion.Move } }
        PaperShape {
            x: -outset; y: -outset; width: parent.width + 2 * outset; height: parent.height + 2 * outset
            radius: -1
            fill: Colours.tabOn
            edge: Colours.tabOnEdge
            shadowY: 1; shadowBlur: 2; shadowColor: Colours.tabOnShadow
        }
    }
    Row {
        id: row
        x: 3
        y: 3
        Repeater {
            id: repeater
            model: tabs.titles
            delegate: Item {
                id: tab
                required property int index
                required property string modelData
                readonly property bool chosen: index === tabs.selection
                objectName: "tab-" + modelData
                width: label.implicitWidth + 32
                height: 30
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.selected: chosen
                Accessible.onPressAction: tabs.picked(index)
                activeFocusOnTab: true
                Keys.onPressed: function(event) {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        tabs.picked(tab.index)
                        event.accepted = true
                    }
                }
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: tab.modelData
                    font: Kit.systemFont(13.5, Font.Medium)
                    color: tab.chosen ? Colours.ink : Colours.ink2
                    textFormat: Text.PlainText
                }
                KeyboardRing { objectName: "focusRing"; visible: tab.activeFocus; cornerRadius: 15 }
                Hand { anchors.fill: parent }
                TapHandler { onTapped: tabs.picked(tab.index) }
            }
        }
    }
}
