import QtQuick
import AmberMoxel.Kit

// The Home tab, where the route table made the page's model.
Item {
    id: page
    objectName: "home-page"
    readonly property var pageModel: typeof homePage !== "undefined" ? homePage : null

    // The model goes in before the finder completes: its field attaches to it then.
    Loader {
        anchors.fill: parent
        Component.onCompleted: if (page.pageModel) setSource("HomeView.qml", { "pageModel": page.pageModel })
    }
}
