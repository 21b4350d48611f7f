import QtQuick
import AmberMoxel.Kit

// "What this computer sends": the heading, the last week sent, this week so far and the closing
// line, 340 points wide, read from `counts` (a TeamCountsModel).
Column {
    id: root
    property var counts
    width: 340
    spacing: 14
    Accessible.role: Accessible.Grouping
    Accessible.name: "What this computer sends"

    Column {
        width: root.width
        spacing: 2
        ParagraphText {
            objectName: "sendsTitle"
            text: "What this computer sends"
            font: Kit.serif(18, Font.Medium)
            color: Colours.ink
        }
        ParagraphText {
            objectName: "sendsSubtitle"
            width: root.width
            text: root.counts ? root.counts.sendsSubtitle : ""
            font: Kit.systemFont(12)
            color: Colours.inkNote
        }
    }
    WhatsSentWeek {
        objectName: "lastWeek"
        width: root.width
        title: root.counts ? root.counts.lastTitle : ""
        subtitle: root.counts ? root.counts.lastSubtitle : ""
        lines: root.counts ? root.counts.lastLines : []
        emptyText: root.counts ? root.counts.lastEmpty : ""
    }
    WhatsSentWeek {
        objectName: "thisWeek"
        width: root.width
        title: "This week so far"
        subtitle: "Goes after Sunday"
        lines: root.counts ? root.counts.thisWeekLines : []
        emptyText: root.counts ? root.counts.thisWeekEmpty : ""
    }
    ParagraphText {
        objectName: "closing"
        width: root.width
        text: "Never what you typed into a template, which app it was in, when, or who you are."
        font: Kit.systemFont(12)
        color: Colours.inkNote
    }
}
