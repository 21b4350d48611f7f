import QtQuick
import AmberMoxel.Kit
import "../../MainView/qml"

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
        CompanyMark {
            visible: heading.mark === "company"
            anchors.verticalCenter: parent.verticalCenter
            name: heading.title
            size: 14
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
