import QtQuick
import AmberMoxel.Kit

// A company's initial on a dark circle: the first character of the name, upper-cased, in the
// brand serif. Hidden from accessibility.
Item {
    id: mark
    property string name
    property real size: 24
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Colours.ink
    }
    Text {
        anchors.centerIn: parent
        text: mark.name.length > 0 ? String.fromCodePoint(mark.name.codePointAt(0)).toUpperCase() : ""
        font: Kit.serif(mark.size * 0.625, Font.Medium, false)
        color: Colours.desk
        textFormat: Text.PlainText
    }
}
