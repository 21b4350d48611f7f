import QtQuick
import AmberMoxel.Kit

// Rows between hairlines (each a `HomeRow`), closed by one more hairline under the last.
Column {
    id: root
    default property alias rows: list.data
    Column {
        id: list
        width: root.width
    }
    Rectangle {
        visible: list.children.length > 1
        width: root.width
        height: 1
        color: Colours.hairlineAt(0.08, Colours.look)
    }
}
