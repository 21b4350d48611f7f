import QtQuick
import AmberMoxel.Kit

// The small capitalised heading above a title: `dot` 0 copper, 1 grey, 2 none; one line.
Row {
    id: root
    property string text
    property int dot: 2
    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.name: text
    Rectangle {
        objectName: "dot"
        visible: root.dot !== 2
        anchors.verticalCenter: parent.verticalCenter
        width: 7; height: 7; radius: 3.5
        color: root.dot === 0 ? Colours.copper : Colours.ink4
    }
    Text {
        text: root.text.toUpperCase()
        font: Kit.tracked(Kit.systemFont(11, Font.DemiBold), 0.88)
        color: Colours.ink2
        maximumLineCount: 1
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}
