import QtQuick
import AmberMoxel.Kit

// What a field does now, at the right of its row: the value it would type (cut at its end),
// "Not set" (with "· Set…" when a detail of the user's may be set here) or when it is filled.
Row {
    id: now
    // "types", "notSet" or "later".
    property string kind: "types"
    property string text
    property bool chosen: false
    // Whether "Set…" shows: only for a detail that is not set, when the row's user asks.
    property bool settable: false
    property real pointSize: 12.5
    property real maximumWidth: 160
    // The "Set…" button's object name, for the row that holds it.
    property string setName: "field-now-set"
    signal setTapped()
    readonly property bool offersSet: kind === "notSet" && settable
    spacing: 4
    Text {
        objectName: "field-now"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, now.maximumWidth - (now.offersSet ? dot.implicitWidth + setButton.implicitWidth + 8 : 0))
        elide: Text.ElideRight
        text: now.kind === "notSet" ? "Not set" : now.text
        font: Kit.systemFont(now.pointSize)
        color: now.chosen ? Colours.faded(Colours.onFill, now.kind === "later" ? 0.8 : 0.85)
             : now.kind === "later" ? Colours.ink4 : Colours.ink3
        textFormat: Text.PlainText
    }
    Text {
        id: dot
        anchors.verticalCenter: parent.verticalCenter
        visible: now.offersSet
        text: "\u00b7"
        font: Kit.systemFont(now.pointSize)
        color: now.chosen ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
        textFormat: Text.PlainText
    }
    // Takes its own click: the row's does not act then.
    Text {
        id: setButton
        objectName: now.setName
        anchors.verticalCenter: parent.verticalCenter
        visible: now.offersSet
        text: "Set\u2026"
        font: Kit.systemFont(now.pointSize, Font.DemiBold)
        color: now.chosen ? Colours.onFill : Colours.copper
        textFormat: Text.PlainText
        Accessible.role: Accessible.Button
        Accessible.name: "Set\u2026"
        Accessible.description: "Set it in Your details"
        MouseArea {
            id: setArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: now.setTapped()
        }
        ToolTipText { shown: setArea.containsMouse; text: "Set it in Your details" }
    }
}
