import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A menu of the main menu in the kit's paper look; it stays inside the window (a submenu opens on
// the side that has room) and makes its submenus' rows as `MainMenuEntry`s.
Controls.Menu {
    id: panel
    margins: 6
    overlap: 4
    topPadding: 4
    bottomPadding: 4
    delegate: MainMenuEntry { }
    background: PaperShape {
        implicitWidth: 200
        radius: 8
        fill: Colours.paper2
        edge: Colours.hairlineAt(0.14, Colours.look)
    }
}
