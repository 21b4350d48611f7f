import QtQuick
import AmberMoxel.Kit

// A section's title in the serif with its count beside it, on one baseline.
Row {
    id: root
    property string name
    property string count
    spacing: 6
    Text {
        id: title
        text: root.name
        font: Kit.tracked(Kit.serif(19, Font.Medium), -0.19)
        color: Colours.ink
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "count"
        text: root.count
        y: title.baselineOffset - baselineOffset
        font: Kit.systemFont(12.5, Font.Medium)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
}
