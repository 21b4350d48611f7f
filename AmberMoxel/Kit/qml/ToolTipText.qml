import QtQuick
import AmberMoxel.Kit

// A small help tag under its item, shown after a moment of hovering.
Item {
    id: root
    property string text
    property bool shown: false
    anchors.fill: parent
    Rectangle {
        id: tag
        visible: root.shown && root.text.length > 0 && delay.done
        y: root.height + 6
        width: tipText.implicitWidth + 12
        height: tipText.implicitHeight + 6
        radius: 5
        z: 100
        color: Colours.paper2
        border.color: Colours.hairlineAt(0.16, Colours.look)
        Text { id: tipText; x: 6; y: 3; text: root.text; font: Kit.systemFont(11.5); color: Colours.ink2; textFormat: Text.PlainText }
    }
    Timer { id: delay; property bool done: false; interval: 600; running: root.shown; onTriggered: done = true }
    onShownChanged: if (!shown) delay.done = false
}
