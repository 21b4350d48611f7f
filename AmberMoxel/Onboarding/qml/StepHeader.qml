import QtQuick
import AmberMoxel.Kit

// The page's header: the mascot beside the eyebrow ("Step 1 of 4") and the step's heading in
// the brand serif.
Row {
    id: header
    property string eyebrow
    property string heading
    spacing: 16

    MoxelFace {
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Eyebrow { objectName: "eyebrow"; text: header.eyebrow; dot: 0 }
        Text {
            objectName: "heading"
            text: header.heading
            font: Kit.tracked(Kit.serif(32), -0.64)
            color: Colours.ink
            height: 35.2
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
