import QtQuick
import AmberMoxel.Kit

// The quiet capitalised heading over a group of lines in a margin: 15 points high, the text
// centred in it.
Item {
    id: root
    property string text
    implicitWidth: label.implicitWidth
    implicitHeight: 15
    Accessible.role: Accessible.Heading
    Accessible.name: text
    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        text: root.text.toUpperCase()
        font: Kit.tracked(Kit.systemFont(10.5, Font.DemiBold), 0.95)
        color: Colours.ink3
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}
