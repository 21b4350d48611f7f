import QtQuick
import AmberMoxel.Kit
import "../../ModelPage/qml"

// The note under an extension's header when it has a model of its own: "<name> downloaded", the
// running download's meter, or the button that downloads (or resumes) it with its terms line.
Item {
    id: root
    property var note: ({})
    signal download()
    readonly property string state_: note.shown === true ? note.state : ""
    implicitHeight: state_ === "installed" ? chip.implicitHeight
                  : state_ === "downloading" ? 4 + 30
                  : state_ === "offer" ? 4 + offer.implicitHeight : 0
    implicitWidth: state_ === "installed" ? chip.implicitWidth
                 : state_ === "downloading" ? meter.implicitWidth : offer.implicitWidth

    Uses {
        id: chip
        objectName: "model-downloaded"
        visible: root.state_ === "installed"
        width: root.width
        labels: [["checkmark.circle.fill", (root.note.name || "") + " downloaded"]]
    }
    DownloadMeter {
        id: meter
        objectName: "model-meter"
        visible: root.state_ === "downloading"
        y: 4
        height: 30
        progress: root.note.progress || 0
        bytes: root.note.bytes || 0
        phase: root.note.checking === true ? 2 : 0
        barWidth: 120
        Accessible.name: "Downloading " + (root.note.name || "")
    }
    Column {
        id: offer
        visible: root.state_ === "offer"
        y: 4
        width: root.width
        spacing: 6
        BrandButton {
            objectName: "model-download"
            text: root.note.title || ""
            kind: 1
            size: 2
            enabled: root.note.enabled === true
            Accessible.description: root.note.help || ""
            onClicked: root.download()
            HoverHandler { id: buttonHover }
            ToolTipText { shown: buttonHover.hovered; text: root.note.help || "" }
        }
        LegalLine {
            objectName: "model-terms"
            visible: markdown !== ""
            width: parent.width
            size: 12
            markdown: root.note.terms || ""
        }
    }
}
