import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Templates as T
import AmberMoxel.Kit

// An alert over its window: its title, its message, and its buttons at the trailing edge, the
// default one filled (`cancelTitle` empty: the default one alone). It shows while `shown` and is
// modal meanwhile: clicks, the wheel and keys go to it, never to what lies behind, and a click
// beside it does nothing. Return or Enter presses the default button (`accepted`), Escape the
// cancel button (`cancelled`; with no cancel button, the default one). The caller says when it
// goes (`shown`), so the alert never closes itself.
Controls.Popup {
    id: alert
    property bool shown: false
    property string title
    property string message
    property string defaultTitle: "OK"
    property string cancelTitle
    // The message's object name (the body carries the alert's own).
    property string messageName: "alert-message"
    signal accepted()
    signal cancelled()
    parent: T.Overlay.overlay
    visible: shown
    modal: true
    focus: true
    closePolicy: Controls.Popup.NoAutoClose
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 360
    padding: 20
    T.Overlay.modal: Rectangle { color: Colours.shadow(0.18, Colours.look) }
    background: PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edge; shadowY: 10; shadowBlur: 30; shadowColor: Colours.shadow(0.16, Colours.look) }
    FocusScope {
        id: body
        objectName: alert.objectName
        focus: true
        width: alert.availableWidth
        implicitHeight: column.implicitHeight
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title + ". " + alert.message
        function dismissByEscape() {
            if (alert.cancelTitle !== "") alert.cancelled()
            else alert.accepted()
        }
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                alert.accepted()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                body.dismissByEscape()
                event.accepted = true
            }
        }
        Column {
            id: column
            width: body.width
            spacing: 10
            Text { objectName: "alert-title"; width: parent.width; wrapMode: Text.Wrap; text: alert.title; font: Kit.systemFont(15, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
            Text { objectName: alert.messageName; visible: text !== ""; width: parent.width; wrapMode: Text.Wrap; text: alert.message; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText }
            Row {
                anchors.right: parent.right
                spacing: 8
                BrandButton { objectName: "alert-cancel"; visible: alert.cancelTitle !== ""; text: alert.cancelTitle; kind: 1; size: 2; onClicked: alert.cancelled() }
                BrandButton { objectName: "alert-default"; text: alert.defaultTitle; kind: 0; size: 2; onClicked: alert.accepted() }
            }
        }
    }
}
