import QtQuick
import AmberMoxel.Kit

// Wraps a window's content: pages made after the scope has come on screen arrive with motion
// (`Arrives` reads `settled` from its nearest scope); those on screen with it appear at once.
Item {
    id: root
    property bool settled: false
    default property alias content: holder.data
    Item { id: holder; anchors.fill: parent }
    Component.onCompleted: Qt.callLater(function() { root.settled = true })
}
