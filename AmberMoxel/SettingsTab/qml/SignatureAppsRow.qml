import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// Under a styled signature: which apps get it pasted with its bold and links (elsewhere it is
// typed as plain text); a click opens the form with a switch per app. `apps` is a
// SignatureAppsModel. The hover's tint and "Choose apps" come and go with the swap motion; the
// row takes the focus with Tab and opens with Space or Return; the form settles into place.
Item {
    id: row
    property QtObject apps: null
    readonly property string summary: apps ? apps.summary : ""
    // The pointer is over the row. A row taken off the screen forgets it (the pointer handler
    // would still think it there when the row comes back) until the pointer moves again.
    readonly property bool over: hand.hovered && pointerSeen
    property bool pointerSeen: true
    onVisibleChanged: if (!visible) pointerSeen = false
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: "Bold and links pasted in"
    // Its value, then what pressing it does.
    Accessible.description: (summary.length > 0 ? summary : "No apps") + ". Choose the apps"
    Accessible.onPressAction: form.open()

    Rectangle {
        objectName: "signature-apps-tint"
        anchors.fill: parent
        radius: 8
        color: Colours.inkTint(row.over ? 0.035 : 0, Colours.look)
        Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
    }
    Column {
        id: column
        x: 14
        y: 8
        width: row.width - 28
        spacing: 3
        // "Bold and links pasted in" in its 16.675-point line box, "Choose apps" on its baseline.
        Item {
            width: parent.width
            height: 16.675
            LineBox {
                id: label
                objectName: "signature-apps-label"
                boxHeight: 16.675
                text: "Bold and links pasted in"
                font: Kit.systemFont(11.5)
                color: Colours.ink2
            }
            Text {
                objectName: "signature-apps-choose"
                anchors.right: parent.right
                anchors.baseline: label.baseline
                opacity: row.over ? 1 : 0
                Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
                text: "Choose apps"
                font: Kit.systemFont(11.5)
                color: Colours.copperText
                textFormat: Text.PlainText
            }
        }
        // Lines of 19.6 points, as many as it needs.
        ParagraphText {
            objectName: "signature-apps-summary"
            width: parent.width
            lineHeightPoints: 19.6
            text: row.summary.length > 0 ? row.summary : "No apps yet, so it\u2019s typed as plain text"
            font: Kit.systemFont(14)
            color: row.summary.length > 0 ? Colours.ink : row.over ? Colours.ink2 : Colours.ink3
            Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
        }
    }
    Hand { id: hand }
    HoverHandler {
        onPointChanged: row.pointerSeen = true
        onHoveredChanged: row.pointerSeen = true
    }
    // The whole row is the button: a click, or Space and Return once Tab has reached it.
    ActionArea {
        id: area
        objectName: "signature-apps-area"
        onActivated: form.open()
    }

    Controls.Popup {
        id: form
        objectName: "signature-apps-form"
        y: row.height + 6
        width: 320
        padding: 16
        focus: true
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        background: PaperSurface { cornerRadius: 10; fill: Colours.paper2; edge: Colours.hairlineAt(0.14, Colours.look) }
        // Made at every opening, so it settles into place each time.
        contentItem: Loader {
            active: form.visible
            sourceComponent: Settles {
                objectName: "signature-apps-settles"
                motion: Motion.Move
                SignatureAppsForm { apps: row.apps }
            }
        }
        // The keyboard comes back to the row it was opened from.
        property bool keyed: false
        onAboutToShow: keyed = area.activeFocus
        onClosed: if (keyed) area.forceActiveFocus()
    }
}
