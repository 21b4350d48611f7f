import QtQuick
import AmberMoxel.Kit

// In place of a teach button while extensions from other people are not allowed; not a button.
Item {
    id: root
    implicitWidth: row.implicitWidth
    implicitHeight: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: "Allow extensions from other people first"
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        SymbolIcon { objectName: "allow-symbol"; name: "lock"; pointSize: 11; color: Colours.inkNote; anchors.verticalCenter: parent.verticalCenter }
        OpticalLabel { text: "Allow first"; size: 12; weight: Font.DemiBold; color: Colours.inkNote; anchors.verticalCenter: parent.verticalCenter }
    }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: "Allow extensions from other people first, at the head of the community\u2019s shelf" }
}
