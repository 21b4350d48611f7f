import QtQuick
import AmberMoxel.Kit

// The company settings' rows about team template counts, from `counts` (a TeamCountsModel):
// blocked by IT or off, one row; on, the row with its "What’s sent" button and the "Count this
// Mac" switch.
Column {
    id: root
    property var counts
    property bool showing: false
    width: 520

    TopicRow {
        id: countsRow
        objectName: "countsRow"
        width: root.width
        title: root.counts ? root.counts.rowTitle : ""
        detail: root.counts ? root.counts.detail : ""
        BrandButton {
            id: whatsSentButton
            objectName: "whatsSentButton"
            visible: root.counts !== undefined && root.counts !== null && root.counts.form === 2
            text: "What\u2019s sent"
            kind: 1
            size: 2
            anchors.verticalCenter: parent.verticalCenter
            onClicked: root.showing = !root.showing
        }
    }
    TopicSwitch {
        objectName: "countThisMac"
        visible: root.counts !== undefined && root.counts !== null && root.counts.form === 2
        width: root.width
        title: "Count this computer"
        identifier: "count-this-mac"
        isOn: root.counts ? root.counts.thisMac : false
        detail: root.counts ? root.counts.switchDetail : ""
        onToggled: function(on) { if (root.counts) root.counts.setThisMac(on) }
    }
    WhatsSentPopover {
        objectName: "whatsSentPopover"
        parent: whatsSentButton
        counts: root.counts
        showing: root.showing && whatsSentButton.visible
        anchorItem: whatsSentButton
        x: whatsSentButton.width + 12 - width
        y: -height - 8
        onDismissed: root.showing = false
    }
}
