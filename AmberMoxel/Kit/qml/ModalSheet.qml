import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Templates as T
import AmberMoxel.Kit

// A sheet over its window: the content goes into it. It shows while `shown` and is modal
// meanwhile: clicks, the wheel and keys go to it, never to what lies behind, and a click beside it
// does nothing. Return or Enter asks for the default action (`accepted`), Escape for the cancel
// (`cancelled`); the caller says when it goes (`shown`), so the sheet never closes itself.
Controls.Popup {
    id: sheet
    property bool shown: false
    default property alias content: body.data
    signal accepted()
    signal cancelled()
    parent: T.Overlay.overlay
    visible: shown
    modal: true
    focus: true
    closePolicy: Controls.Popup.NoAutoClose
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 48
    width: 520
    padding: 24
    T.Overlay.modal: Rectangle { color: Colours.shadow(0.18, Colours.look) }
    background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 12; shadowBlur: 32; shadowAlpha: 0.18 }
    FocusScope {
        id: body
        objectName: "sheet-body"
        focus: true
        width: sheet.availableWidth
        implicitHeight: childrenRect.height
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                sheet.accepted()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                sheet.cancelled()
                event.accepted = true
            }
        }
    }
}
