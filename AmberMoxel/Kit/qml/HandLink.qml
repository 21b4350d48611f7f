import QtQuick
import AmberMoxel.Kit

// A text link that opens a web address in the browser (http, https and mailto only): the copper
// link style at 13 points, the address as its tooltip.
CopperLink {
    id: root
    property url destination
    size: 13
    Accessible.role: Accessible.Link
    Accessible.description: "Opens in your browser"
    tooltip: destination.toString()
    onClicked: Kit.openLink(destination)
}
