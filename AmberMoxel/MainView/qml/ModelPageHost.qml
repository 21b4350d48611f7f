import QtQuick
import AmberMoxel.Kit
import "../../ModelPage/qml"

// The Add-ons tab's main page: the Model page, scrolled.
Item {
    id: host
    objectName: "model-page-host"
    PaneScroll {
        anchors.fill: parent
        ModelPage {
            objectName: "model-page"
            width: parent ? parent.width : 760
        }
    }
}
