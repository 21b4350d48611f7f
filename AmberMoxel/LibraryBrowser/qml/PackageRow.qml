import QtQuick
import AmberMoxel.Kit

// One package of the library as a list row: the symbol tile, the name with "by" the author and
// an optional badge, the description, up to three capability chips and the caller's extras; at
// the trailing end the caller's control and, when the package has a page, a chevron. The row
// draws and forwards: `opened` when the lead or the chevron is clicked (only when `openable`).
Item {
    id: root
    property string symbol
    property string name
    property string author
    property string badge
    property string summary
    property int summaryLines: 2
    property var chips: []  // [[symbol, label], …]
    property bool openable: false
    default property alias trailing: trailingRow.data
    property alias extras: extrasColumn.data
    signal opened()
    implicitWidth: 520
    implicitHeight: Math.max(leadColumn.implicitHeight, 36, trailingArea.height)

    Item {
        id: lead
        objectName: "lead"
        width: trailingArea.x - 12
        height: root.height
        activeFocusOnTab: root.openable
        Accessible.role: root.openable ? Accessible.Button : Accessible.Grouping
        Accessible.name: root.name
        Accessible.description: root.openable ? "Opens the page of " + root.name : ""
        Accessible.onPressAction: if (root.openable) root.opened()
        Keys.onSpacePressed: if (root.openable) root.opened()
        Hand { active: root.openable }
        TapHandler { enabled: root.openable; onTapped: root.opened() }
        SymbolTile { objectName: "tile"; symbol: root.symbol; side: 36 }
        Column {
            id: leadColumn
            x: 36 + 12
            width: parent.width - x - 12
            spacing: 4
            Row {
                objectName: "nameLine"
                width: parent.width
                spacing: 8
                Text {
                    id: nameText
                    objectName: "name"
                    width: Math.min(implicitWidth, parent.width)
                    text: root.name
                    font: Kit.systemFont(14, Font.Medium)
                    color: Colours.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "author"
                    visible: root.author.length > 0
                    width: Math.min(implicitWidth, Math.max(0, parent.width - nameText.width - 8))
                    y: nameText.baselineOffset - baselineOffset
                    text: "by " + root.author
                    font: Kit.systemFont(12.5)
                    color: Colours.ink3
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                SettingsPill {
                    objectName: "badge"
                    visible: root.badge.length > 0
                    text: root.badge
                    fill: Colours.successTint(0.1, Colours.look)
                    color: Colours.successText
                }
            }
            Detail { objectName: "summary"; width: parent.width; lines: root.summaryLines; text: root.summary }
            Item { visible: root.chips.length > 0; width: 1; height: 6 - parent.spacing }
            Uses { objectName: "chips"; visible: root.chips.length > 0; width: parent.width; labels: root.chips; limit: 3 }
            Column { id: extrasColumn; objectName: "extras"; width: parent.width; spacing: 4 }
        }
    }
    Item {
        id: trailingArea
        objectName: "trailingArea"
        x: root.width - width
        width: trailingRow.implicitWidth + (root.openable ? 10 + 18 : 0)
        height: Math.max(36, trailingRow.implicitHeight)
        Row {
            id: trailingRow
            objectName: "trailing"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
        }
        Item {
            objectName: "chevron"
            visible: root.openable
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 36
            activeFocusOnTab: visible
            Accessible.role: Accessible.Button
            Accessible.name: "Open " + root.name
            Accessible.onPressAction: root.opened()
            Keys.onSpacePressed: root.opened()
            SymbolIcon { anchors.centerIn: parent; name: "chevron.right"; pointSize: 12; weight: Font.DemiBold; color: Colours.ink4 }
            Hand { }
            TapHandler { onTapped: root.opened() }
        }
    }
}
