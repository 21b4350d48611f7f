import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A menu item that removes something: its words in the danger colour, dimmed while disabled.
Controls.MenuItem {
    id: item
    palette.windowText: Colours.danger
    palette.highlightedText: Colours.danger
    contentItem: Text {
        text: item.text
        font: item.font
        color: Colours.danger
        opacity: item.enabled ? 1 : 0.4
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
}
