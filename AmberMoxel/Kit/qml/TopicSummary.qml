import QtQuick
import AmberMoxel.Kit

// A settings section's state in one line: `before`, and with a chip a trigger chip and `after`;
// 13.5 pt in inkNote, one line, read as one element.
Row {
    id: root
    property string before
    property string chip
    property bool hasChip: false
    property string after
    spacing: 5
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: hasChip ? before + " " + Kit.triggerSpoken(chip, "") + " " + after : before
    Text { text: root.before; font: Kit.systemFont(13.5); color: Colours.inkNote; maximumLineCount: 1; elide: Text.ElideRight; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
    TriggerChip { visible: root.hasChip; prefix: root.chip; size: 0; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
    Text { visible: root.hasChip; text: root.after; font: Kit.systemFont(13.5); color: Colours.inkNote; maximumLineCount: 1; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
}
