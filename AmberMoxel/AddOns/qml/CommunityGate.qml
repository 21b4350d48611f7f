import QtQuick
import AmberMoxel.Kit

// The switch for extensions made by other people: a callout that asks for them, the line that
// says they are allowed with "Turn off", or the company's sentence when it turned them off.
Item {
    id: root
    property QtObject gallery: null
    readonly property string state_: gallery ? gallery.gate : "ask"
    implicitWidth: state_ === "ask" ? callout.width : line.implicitWidth
    implicitHeight: state_ === "ask" ? callout.implicitHeight : line.implicitHeight

    Callout {
        id: callout
        objectName: "gate-ask"
        visible: root.state_ === "ask"
        width: 460
        symbol: "lock"
        title: "Allow extensions from other people"
        message: "They run inside Amber Moxel, with no access to your files or keys. One that needs the network asks first."
        BrandButton {
            objectName: "gate-allow"
            text: "Allow"
            kind: 0
            size: 2
            onClicked: if (root.gallery) root.gallery.allowOthers()
        }
    }
    Row {
        id: line
        visible: root.state_ !== "ask"
        spacing: 6
        Text {
            objectName: "gate-line"
            text: root.state_ === "allowed" ? "Extensions from other people are allowed"
                                            : "Your company has turned off extensions from other people."
            font: Kit.systemFont(13)
            color: Colours.inkNote
            textFormat: Text.PlainText
        }
        Text {
            visible: root.state_ === "allowed"
            text: "\u00B7"
            font: Kit.systemFont(13)
            color: Colours.ink4
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        CopperLink {
            objectName: "gate-turn-off"
            visible: root.state_ === "allowed"
            text: "Turn off"
            size: 13
            onClicked: if (root.gallery) root.gallery.turnOffOthers()
        }
    }
}
