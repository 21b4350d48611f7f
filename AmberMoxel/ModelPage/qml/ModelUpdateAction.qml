import QtQuick
import AmberMoxel.Kit

// The one update button that fits a status (Download Now, Try Again, Cancel, Download, Resume),
// as a quiet compact button or a copper link; nothing for the others. `view` is the page
// model's update view.
Item {
    id: action
    property var view: ({})
    property bool link: false
    signal triggered()
    readonly property string title: view.action || ""
    visible: title !== ""
    implicitWidth: visible ? (link ? copper.implicitWidth : button.implicitWidth) : 0
    implicitHeight: visible ? (link ? copper.implicitHeight : button.implicitHeight) : 0

    BrandButton {
        id: button
        objectName: "update-action"
        visible: !action.link
        kind: 1
        size: 2
        text: action.title
        Accessible.name: action.view.spoken || text
        onClicked: action.triggered()
        HoverHandler { id: hover }
        ToolTipText { shown: hover.hovered && (action.view.help || "") !== ""; text: action.view.help || "" }
    }
    CopperLink {
        id: copper
        objectName: "update-link"
        visible: action.link
        text: action.title
        size: 13
        tooltip: action.view.help || ""
        Accessible.name: action.view.spoken || text
        onClicked: action.triggered()
    }
}
