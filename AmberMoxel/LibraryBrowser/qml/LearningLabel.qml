import QtQuick
import AmberMoxel.Kit

// "Learning…" beside a small turning ring, in copper, as tall as the teach button it replaces.
Item {
    id: root
    property bool small: false
    implicitWidth: row.implicitWidth
    implicitHeight: small ? 24 : 28
    Accessible.role: Accessible.StaticText
    Accessible.name: "Learning\u2026"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        LibrarySpinner { anchors.verticalCenter: parent.verticalCenter; size: 12 }
        OpticalLabel { text: "Learning\u2026"; size: 12.5; weight: Font.DemiBold; color: Colours.copperText; anchors.verticalCenter: parent.verticalCenter }
    }
}
