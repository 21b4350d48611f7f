import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// Under a styled signature: which apps get it pasted with its bold and links (elsewhere it is
// typed as plain text); a click opens the form with a switch per app. `apps` is a
// SignatureAppsModel.
Item {
    id: row
    property QtObject apps: null
    readonly property string summary: apps ? apps.summary : ""
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: "Bold and links pasted in"
    Accessible.description: summary.length > 0 ? summary : "No apps"
    Accessible.onPressAction: form.open()

    Rectangle { anchors.fill: parent; radius: 8; color: Colours.inkTint(hand.hovered ? 0.035 : 0, Colours.look) }
    Column {
        id: column
        x: 14
        y: 8
        width: row.width - 28
        spacing: 3
        Item {
            width: parent.width
            height: 16.675
            Text { text: "Bold and links pasted in"; font: Kit.systemFont(11.5); color: Colours.ink2; textFormat: Text.PlainText }
            Text {
                anchors.right: parent.right
                opacity: hand.hovered ? 1 : 0
                text: "Choose apps"
                font: Kit.systemFont(11.5)
                color: Colours.copperText
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "signature-apps-summary"
            width: parent.width
            wrapMode: Text.Wrap
            text: row.summary.length > 0 ? row.summary : "No apps yet, so it\u2019s typed as plain text"
            font: Kit.systemFont(14)
            color: row.summary.length > 0 ? Colours.ink : hand.hovered ? Colours.ink2 : Colours.ink3
            textFormat: Text.PlainText
        }
    }
    Hand { id: hand }
    TapHandler { onTapped: form.open() }

    Controls.Popup {
        id: form
        objectName: "signature-apps-form"
        y: row.height + 6
        width: 320
        padding: 16
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        background: PaperSurface { cornerRadius: 10; fill: Colours.paper2; edge: Colours.hairlineAt(0.14, Colours.look) }
        contentItem: SignatureAppsForm { apps: row.apps }
    }
}
