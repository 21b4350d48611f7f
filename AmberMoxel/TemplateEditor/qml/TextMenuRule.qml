import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A hairline between the groups of the text's menu.
Controls.MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: Colours.hairlineAt(0.12, Colours.look)
    }
}
