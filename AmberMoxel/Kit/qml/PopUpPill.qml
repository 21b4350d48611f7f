import QtQuick
import AmberMoxel.Kit

// The paper pill of a pop-up: 28 points tall, insets 10 (6 before a mark), the control face
// with a hairline edge and a faint shadow (1, 1, 0.06); `fills` spans the width offered.
Item {
    id: root
    property bool fills: false
    property bool marked: false
    default property alias content: row.data
    implicitWidth: row.implicitWidth + (marked ? 6 : 10) + 10
    implicitHeight: 28
    PaperSurface { cornerRadius: 8; fill: Colours.control; edge: Colours.hairlineAt(0.14, Colours.look); shadowY: 1; shadowBlur: 1; shadowAlpha: 0.06 }
    Row {
        id: row
        x: root.marked ? 6 : 10
        height: parent.height
        spacing: 6
    }
}
