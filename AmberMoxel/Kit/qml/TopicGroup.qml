import QtQuick
import AmberMoxel.Kit

// A group of a topic card: the upper-case heading (12 pt semibold, ink2) in a 44-point line with
// a 0.12 rule across its top and an optional accessory at the right, the rows with 0.08 rules
// between them, and an optional note and footer in a foot (2 above, 18 below).
// RowsLayout is registered from C++ at run time: the linter cannot follow the alias into it.
Column { // qmllint disable alias
    id: root
    property string name
    property Component accessory: null
    property string note
    property Component footer: null
    default property alias rows: rowsLayout.data
    Accessible.role: Accessible.Grouping
    Accessible.name: name
    Item {
        objectName: "heading"
        width: root.width
        height: 44
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.12, Colours.look) }
        Text {
            x: 20
            y: parent.height - 2 - height
            text: root.name.toUpperCase()
            font: Kit.tracked(Kit.systemFont(12, Font.DemiBold), 0.95)
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: root.name
        }
        Loader { active: root.accessory !== null; sourceComponent: root.accessory; anchors.right: parent.right; anchors.rightMargin: 20; anchors.bottom: parent.bottom; anchors.bottomMargin: 2 }
    }
    RowsLayout {
        id: rowsLayout
        objectName: "rows"
        width: root.width
        height: implicitHeight
        divider: 1
        dividerColor: Colours.hairlineAt(0.08, Colours.look)
    }
    Item {
        objectName: "foot"
        visible: root.note.length > 0 || root.footer !== null
        width: root.width
        height: visible ? footColumn.implicitHeight + 20 : 0
        Column {
            id: footColumn
            x: 20
            y: 2
            width: parent.width - 40
            spacing: 8
            TopicDetail { visible: root.note.length > 0; width: parent.width; text: root.note }
            Loader { active: root.footer !== null; sourceComponent: root.footer }
        }
    }
}
