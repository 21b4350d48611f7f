import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// While an export is read: its name beside a turning ring, and "Cancel" (also Escape), which
// stops the reading so that nothing comes in. The tab beneath takes no pointer while it is up.
Controls.Popup {
    id: sheet
    objectName: "import-progress"
    property var view: null
    readonly property bool importing: view ? view.importing === true : false
    modal: true
    focus: true
    visible: importing
    closePolicy: Controls.Popup.CloseOnEscape
    onClosed: if (view && view.importing === true) view.cancelImport()
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 48
    width: 360
    padding: 24
    background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 12; shadowBlur: 32; shadowAlpha: 0.18 }

    Column {
        width: sheet.availableWidth
        spacing: 14
        focus: true
        Keys.onEscapePressed: sheet.close()
        Row {
            width: parent.width
            spacing: 10
            LibrarySpinner { id: spinner; anchors.verticalCenter: parent.verticalCenter; size: 14 }
            Text {
                objectName: "import-progress-title"
                width: parent.width - spinner.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: "Importing \u201C" + (sheet.view ? sheet.view.importingName : "") + "\u201D\u2026"
                font: Kit.systemFont(13.5)
                color: Colours.ink2
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            width: parent.width
            height: cancel.implicitHeight
            BrandButton {
                id: cancel
                objectName: "import-progress-cancel"
                anchors.right: parent.right
                text: "Cancel"
                kind: 1
                onClicked: sheet.close()
            }
        }
    }
}
