import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The page's header: the mascot, pleased and wearing the picked icon, beside the eyebrow
// ("Step 1 of 4") and the step's heading in the brand serif.
Row {
    id: header
    property string eyebrow
    property string heading
    spacing: 16

    // The user's icon choice, where the app model is there.
    readonly property var choice: typeof app !== "undefined" && app ? app.iconChoice : null

    MoxelFigure {
        objectName: "wizard-moxel"
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        place: "wizard"
        mood: "done"
        wearing: header.choice ? header.choice.wearing : "AppIcon"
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
