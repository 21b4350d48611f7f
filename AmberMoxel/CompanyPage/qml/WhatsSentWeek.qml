import QtQuick
import AmberMoxel.Kit

// One week of "What this computer sends": the title in capitals with the subtitle at the far end,
// then one 30-point row per line (";" and the trigger in the accent colour's mono face, the
// title, the uses in the mono face's equal-width digits), or the empty text in one row (taller
// when it wraps); hairlines on top.
Column {
    id: root
    property string title
    property string subtitle
    property var lines: []
    property string emptyText
    width: 340
    spacing: 4

    Item {
        width: root.width
        height: heading.implicitHeight
        ParagraphText {
            id: heading
            objectName: "weekTitle"
            text: root.title.toUpperCase()
            font: Kit.systemFont(11, Font.DemiBold)
            color: Colours.ink3
        }
        ParagraphText {
            objectName: "weekSubtitle"
            anchors.right: parent.right
            visible: root.subtitle.length > 0
            text: root.subtitle
            font: Kit.systemFont(11)
            color: Colours.ink3
        }
    }
    Item {
        objectName: "emptyRow"
        visible: root.lines.length === 0
        width: root.width
        height: visible ? Math.max(30, emptyLabel.implicitHeight + 12) : 0
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.1, Colours.look) }
        ParagraphText {
            id: emptyLabel
            objectName: "emptyText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            text: root.emptyText
            font: Kit.systemFont(12.5)
            color: Colours.inkNote
        }
    }
    Repeater {
        model: root.lines
        delegate: Item {
            required property var modelData
            objectName: "line"
            width: root.width
            height: 30
            Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.1, Colours.look) }
            Row {
                id: lead
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Row {
                    visible: modelData.trigger.length > 0
                    Text {
                        text: ";"
                        font: Kit.monoFont(12.5, Font.DemiBold)
                        color: Colours.copper
                    }
                    Text {
                        objectName: "lineTrigger"
                        text: modelData.trigger
                        textFormat: Text.PlainText
                        font: Kit.monoFont(12.5, Font.DemiBold)
                        color: Colours.ink
                    }
                }
                ParagraphText {
                    objectName: "lineTitle"
                    width: Math.min(implicitWidth, root.width - 80)
                    text: modelData.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Kit.systemFont(12.5)
                    color: Colours.ink
                }
            }
            Text {
                objectName: "lineUses"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: String(modelData.uses)
                font: Kit.monoFont(12.5)
                color: Colours.ink
            }
        }
    }
}
