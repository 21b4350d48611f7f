import QtQuick
import AmberMoxel.Kit

// The one-time note on Home that the company counts how often its team templates are used:
// the building symbol, the title and text, "What’s sent" and "OK", on a light copper tint with
// a thin copper edge; one element for assistive technologies. Coming on screen tells the
// counts that the user was told.
Item {
    id: root
    property var counts
    property bool showing: false
    visible: counts !== undefined && counts !== null && counts.noteDue
    width: 560
    implicitHeight: row.implicitHeight + 28
    height: visible ? implicitHeight : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: counts ? counts.noteTitle : ""

    onVisibleChanged: if (visible && counts) counts.told()
    Component.onCompleted: if (visible && counts) counts.told()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Colours.copperTint(0.08, Colours.look)
        border.width: 1
        border.color: Colours.copperTint(0.35, Colours.look)
    }
    Row {
        id: row
        x: 14
        y: 14
        width: root.width - 28
        spacing: 12
        SymbolIcon {
            name: "building.2"
            pointSize: 16
            color: Colours.copper
            width: 20
            height: 20
            Accessible.ignored: true
        }
        Column {
            width: row.width - 20 - 12 - links.width - 12
            spacing: 3
            ParagraphText {
                objectName: "noteTitle"
                width: parent.width
                text: root.counts ? root.counts.noteTitle : ""
                font: Kit.systemFont(13, Font.DemiBold)
                color: Colours.ink
            }
            ParagraphText {
                objectName: "noteText"
                width: parent.width
                text: root.counts ? root.counts.noteText : ""
                font: Kit.systemFont(12.5)
                color: Colours.inkNote
            }
        }
        Row {
            id: links
            spacing: 14
            CopperLink {
                id: whatsSentLink
                objectName: "noteWhatsSent"
                text: "What\u2019s sent"
                onClicked: root.showing = !root.showing
            }
            CopperLink {
                objectName: "noteOK"
                text: "OK"
                onClicked: if (root.counts) root.counts.closeNote()
            }
        }
    }
    WhatsSentPopover {
        objectName: "notePopover"
        parent: whatsSentLink
        counts: root.counts
        showing: root.showing && root.visible
        anchorItem: whatsSentLink
        x: whatsSentLink.width + 12 - width
        y: -height - 8
        onDismissed: root.showing = false
    }
}
