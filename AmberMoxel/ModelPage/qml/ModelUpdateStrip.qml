import QtQuick
import AmberMoxel.Kit

// The built-in model in use and its update: its name with the update button over the status
// line, or that it was updated lately. Nothing at all when there is nothing to say. `view` is
// the page model's strip.
Item {
    id: strip
    property var view: ({})
    readonly property bool updated: view.updated === true
    readonly property bool shown: view.name !== undefined
    signal triggered()
    visible: shown
    implicitHeight: shown ? content.implicitHeight + 16 : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: view.name || ""

    PaperSurface { cornerRadius: 12; fill: Colours.paper2; edge: Colours.edgeAt(0.07, Colours.look) }

    Column {
        id: content
        x: 14
        y: 8
        width: strip.width - 28

        Text {
            objectName: "strip-updated"
            visible: strip.updated
            width: content.width
            height: visible ? Math.max(28, implicitHeight) : 0
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: strip.updated ? (strip.view.text || "") : ""
            font: Kit.systemFont(13.5, Font.DemiBold)
            color: Colours.ink
            textFormat: Text.PlainText
        }
        Item {
            visible: !strip.updated
            width: content.width
            height: visible ? Math.max(28, name.implicitHeight, action.implicitHeight) : 0
            Text {
                id: name
                objectName: "strip-name"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - (action.visible ? action.implicitWidth + 8 : 0))
                elide: Text.ElideRight
                text: strip.view.name || ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                textFormat: Text.PlainText
            }
            ModelUpdateAction {
                id: action
                objectName: "strip-action"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                height: implicitHeight
                view: strip.view
                onTriggered: strip.triggered()
            }
        }
        ModelUpdateLine {
            objectName: "strip-line"
            visible: !strip.updated
            width: content.width
            height: visible ? implicitHeight + 2 : 0
            view: strip.view
            barWidth: 96
            fontSize: 12.5
            textColor: Colours.inkNote
        }
    }
}
