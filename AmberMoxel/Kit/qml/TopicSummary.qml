import QtQuick
import AmberMoxel.Kit

// A settings section's state in one line: `before`, and with a chip a trigger chip and `after`;
// 13.5 pt in inkNote, one line, read as one element. Narrower than `natural`, the line is cut
// at its end with an ellipsis (the chip stays whole while `before` fits).
Row {
    id: root
    property string before
    property string chip
    property bool hasChip: false
    property string after
    readonly property real natural: beforeText.implicitWidth
                                    + (hasChip ? 2 * spacing + chipItem.implicitWidth + afterText.implicitWidth : 0)
    spacing: 5
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: hasChip ? before + " " + Kit.triggerSpoken(chip, "") + " " + after : before
    Text {
        id: beforeText
        width: Math.min(implicitWidth, root.width)
        text: root.before; font: Kit.systemFont(13.5); color: Colours.inkNote; maximumLineCount: 1; elide: Text.ElideRight
        textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true
    }
    TriggerChip {
        id: chipItem
        visible: root.hasChip && beforeText.width + root.spacing + implicitWidth <= root.width
        prefix: root.chip; size: 0; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true
    }
    Text {
        id: afterText
        visible: chipItem.visible
        width: Math.max(0, Math.min(implicitWidth, root.width - beforeText.width - chipItem.implicitWidth - 2 * root.spacing))
        text: root.after; font: Kit.systemFont(13.5); color: Colours.inkNote; maximumLineCount: 1; elide: Text.ElideRight
        textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true
    }
}
