import QtQuick
import AmberMoxel.Kit
import "../../Overlay/qml"

// The card's view: the book mark and the title, the sentence, and the words as chips with the
// count of the rest. `card` is the PhrasebookCard.
CardFace {
    id: root
    objectName: "phrasebook-card"
    readonly property var source: typeof card !== "undefined" ? card : null
    width: 360
    implicitHeight: column.implicitHeight + 11 + 13
    radius: 10
    translucentFill: Colours.control
    solidFill: Colours.control
    line: Colours.hairlineAt(0.12, Colours.look)
    Accessible.role: Accessible.StaticText
    Accessible.name: source ? source.title + ". " + source.summary : ""

    Column {
        id: column
        x: 14
        y: 11
        width: root.width - 28
        spacing: 8
        Row {
            spacing: 7
            SymbolIcon {
                id: mark
                anchors.verticalCenter: parent.verticalCenter
                name: "book"
                pointSize: 14
                weight: Font.Medium
                color: root.source && root.source.on ? Colours.copper : Colours.ink2
            }
            Text {
                objectName: "card-title"
                anchors.verticalCenter: parent.verticalCenter
                // One line: a long name is cut short inside the card, 8 points before its edge.
                width: Math.min(implicitWidth, column.width - mark.width - parent.spacing - 8)
                text: root.source ? root.source.title : ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "card-summary"
            width: parent.width
            text: root.source ? root.source.summary : ""
            font: Kit.systemFont(12)
            color: Colours.ink2
            lineHeight: 1.15
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        FlowLayout {
            objectName: "card-terms"
            visible: root.source ? root.source.terms.length > 0 : false
            width: parent.width
            spacing: 6
            lineSpacing: 6
            Repeater {
                model: root.source ? root.source.terms : []
                Item {
                    required property string modelData
                    implicitWidth: chip.implicitWidth + 18
                    implicitHeight: 24
                    Rectangle { anchors.fill: parent; radius: 12; color: Colours.inkTint(0.06, Colours.look) }
                    Text { id: chip; x: 9; anchors.verticalCenter: parent.verticalCenter; text: parent.modelData; font: Kit.systemFont(12); color: Colours.ink2; textFormat: Text.PlainText }
                }
            }
            Text {
                visible: text.length > 0
                height: 24
                verticalAlignment: Text.AlignVCenter
                text: root.source ? root.source.more : ""
                font: Kit.systemFont(12)
                color: Colours.ink4
                textFormat: Text.PlainText
            }
        }
    }
}
