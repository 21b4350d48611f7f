import QtQuick
import AmberMoxel.Kit

// The heading row of every block of add-ons: the title in the brand serif (21 pt medium), an
// optional note in small grey text, and at the row's end the link given as its content.
Item {
    id: root
    property string title
    property string note
    default property alias link: linkSlot.data
    implicitHeight: Math.max(titleBox.height, linkSlot.childrenRect.height)
    implicitWidth: titleBox.implicitWidth + 12 + noteText.implicitWidth + 12 + linkSlot.childrenRect.width

    LineBox {
        id: titleBox
        objectName: "sectionTitle"
        boxHeight: 23.1
        text: root.title
        font: Kit.tracked(Kit.serif(21, Font.Medium), -0.21)
        color: Colours.ink
        Accessible.role: Accessible.Heading
        Accessible.name: root.title
    }
    Text {
        id: noteText
        objectName: "sectionNote"
        visible: root.note !== ""
        x: titleBox.implicitWidth + 12
        width: Math.max(0, Math.min(implicitWidth, linkSlot.x - 12 - x))
        y: titleBox.y + titleBox.baselineAt - baselineOffset
        text: root.note
        font: Kit.systemFont(12)
        color: Colours.ink4
        maximumLineCount: 1
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Item {
        id: linkSlot
        anchors.right: parent.right
        width: childrenRect.width
        height: childrenRect.height
        // A link as tall as a line sits on the title's baseline; a taller one hangs from the top.
        y: height > titleBox.height ? 0
           : children.length > 0 && children[0].baselineOffset > 0 ? titleBox.baselineAt - children[0].baselineOffset
           : (titleBox.height - height) / 2
    }
}
