import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A row of the text's menu: its words, the keys that do the same at its right (none for the
// rows that have no keys), greyed when it cannot be chosen, a copper wash when highlighted.
Controls.MenuItem {
    id: entry
    property string keys
    implicitWidth: Math.max(220, leftPadding + implicitContentWidth + (keys !== "" ? 28 + keyText.implicitWidth : 0) + rightPadding)
    implicitHeight: 26
    leftPadding: 14
    rightPadding: 14
    contentItem: Text {
        objectName: "entry-words"
        text: entry.text
        font: Kit.systemFont(13)
        color: entry.enabled ? Colours.ink : Colours.ink4
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: null
    arrow: null
    background: Item {
        Rectangle {
            x: 4
            width: parent.width - 8
            height: parent.height
            radius: 4
            color: entry.highlighted ? Colours.copperTint(0.14, Colours.look) : "transparent"
        }
    }
    Text {
        id: keyText
        objectName: "entry-keys"
        anchors.right: parent.right
        anchors.rightMargin: entry.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.keys !== ""
        text: entry.keys
        font: Kit.systemFont(12)
        color: entry.enabled ? Colours.ink3 : Colours.ink4
        textFormat: Text.PlainText
    }
    Accessible.name: entry.keys !== "" ? entry.text + ", " + entry.keys : entry.text
}
