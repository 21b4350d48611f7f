import QtQuick
import AmberMoxel.Kit

// A heading over a group of sidebar rows: an eyebrow with a copper or grey dot, or the
// company's mark and name, and an optional note at the end. Read as one heading.
Item {
    id: heading
    property string title
    property string mark: "copper"
    property string note
    property real above: 16
    implicitHeight: 22 + above
    implicitWidth: 200
    Accessible.role: Accessible.Heading
    Accessible.name: note === "" ? title : title + ", " + note

    Row {
        x: 8
        y: heading.above
        height: 22
        spacing: 8
        Rectangle {
            visible: heading.mark === "company"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 4
            color: Colours.copper
            Text {
                anchors.centerIn: parent
                text: heading.title.length > 0 ? heading.title.charAt(0).toUpperCase() : ""
                font: Kit.systemFont(9, Font.Bold)
                color: Colours.onInkButton
                textFormat: Text.PlainText
            }
        }
        Eyebrow {
            anchors.verticalCenter: parent.verticalCenter
            text: heading.title
            dot: heading.mark === "copper" ? 0 : heading.mark === "grey" ? 1 : 2
        }
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: heading.above + (22 - height) / 2
        text: heading.note
        font: Kit.systemFont(11)
        color: Colours.ink4
        textFormat: Text.PlainText
    }
}
