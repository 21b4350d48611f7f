import QtQuick
import AmberMoxel.Kit

// The chip that names the phrasebook going with a pack; not a button.
Item {
    id: root
    property string name
    implicitWidth: row.implicitWidth + 18
    implicitHeight: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: "Goes with the " + name + " phrasebook"
    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.inkTint(0.07, Colours.look) }
    Row {
        id: row
        x: 9
        height: parent.height
        spacing: 4
        SymbolIcon { name: "book"; pointSize: 10.5; weight: Font.DemiBold; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
        OpticalLabel { text: root.name + " phrasebook"; size: 11.5; weight: Font.DemiBold; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
    }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: "Goes with the " + root.name + " phrasebook, which you switch on while you write in its field" }
}
