import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A row of the main menu: its title, a check mark when checked, an arrow when it opens a submenu,
// greyed when disabled, a copper wash when highlighted.
Controls.MenuItem {
    id: entry
    implicitHeight: 26
    leftPadding: 24
    rightPadding: 22
    contentItem: Text {
        objectName: "entry-title"
        text: entry.text
        font: Kit.systemFont(13)
        color: entry.enabled ? Colours.ink : Colours.ink4
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: SymbolIcon {
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.checked
        name: "checkmark"
        pointSize: 11
        weight: Font.DemiBold
        color: entry.enabled ? Colours.ink : Colours.ink4
    }
    arrow: SymbolIcon {
        x: entry.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        visible: !!entry.subMenu
        name: "chevron.right"
        pointSize: 10
        color: Colours.ink3
    }
    background: Item {
        implicitWidth: 200
        Rectangle {
            objectName: "entry-wash"
            x: 4
            width: parent.width - 8
            height: parent.height
            radius: 4
            color: entry.highlighted ? Colours.copperTint(0.14, Colours.look) : "transparent"
        }
    }
}
