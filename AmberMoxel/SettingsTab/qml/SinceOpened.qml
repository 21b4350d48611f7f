import QtQuick
import AmberMoxel.Kit

// The counters of inline suggestions since the program opened, none of them saved.
Column {
    id: root
    objectName: "since-opened"
    spacing: 14
    width: parent ? parent.width : 500
    Text { text: "Since Amber Moxel opened"; font: Kit.systemFont(13.5, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
    // The figures wrap onto a further line where the card is too narrow for them all; a hairline
    // parts two figures on one line.
    Flow {
        objectName: "since-opened-figures"
        x: -22
        width: root.width + 22
        spacing: 12
        Repeater {
            model: generalCard ? generalCard.sinceOpened : []
            delegate: Item {
                id: pair
                required property var modelData
                required property int index
                objectName: "figure-" + index
                width: 22 + figures.implicitWidth + 10
                height: figures.implicitHeight
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.figure + " " + modelData.label
                Rectangle { visible: pair.x > 0; width: 1; height: parent.height; color: Colours.hairlineAt(0.12, Colours.look) }
                Column {
                    id: figures
                    x: 22
                    spacing: 2
                    Text { objectName: "figure"; text: pair.modelData.figure; font: Kit.tracked(Kit.serif(28), -0.56); color: Colours.ink; textFormat: Text.PlainText }
                    Text { objectName: "label"; text: pair.modelData.label; font: Kit.systemFont(13); color: Colours.inkNote; textFormat: Text.PlainText }
                }
            }
        }
    }
    Text {
        width: root.width
        wrapMode: Text.Wrap
        text: "Suggestions that appear as you type have 500 ms to arrive. Suggest in the scratchpad waits up to 10 seconds. These numbers aren\u2019t saved."
        font: Kit.systemFont(13)
        color: Colours.inkNote
        lineHeight: 20
        lineHeightMode: Text.FixedHeight
        textFormat: Text.PlainText
    }
}
