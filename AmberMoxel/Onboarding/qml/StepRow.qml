import QtQuick
import AmberMoxel.Kit

// A row of the wizard's lists: the lead (a symbol, a key or a chip) in a column `leadWidth` wide,
// 14 points before the row's words; padded `padding` above and below, at least 50 points tall,
// with a hairline along its top and, on the row that closes the list, one along its bottom.
Item {
    id: row
    property real leadWidth: 22
    property bool last: false
    property real padding: 10
    property real minimumHeight: 50
    property string text
    // Words drawn right after `text`, in another face (the keys step's sample sign-off).
    property string sample
    property font sampleFont: Kit.serif(16, Font.Normal, true)
    default property alias lead: leadSlot.data
    implicitHeight: Math.max(minimumHeight, Math.max(leadSlot.childrenRect.height, words.implicitHeight) + 2 * padding)

    Rectangle { objectName: "row-top-line"; width: row.width; height: 1; color: Colours.hairline }
    Item {
        id: leadSlot
        width: row.leadWidth
        height: childrenRect.height
        anchors.verticalCenter: parent.verticalCenter
    }
    // The sample follows the words on their baseline, or below them when both do not fit the
    // row (a large text size).
    Flow {
        id: words
        x: row.leadWidth + 14
        width: row.width - x
        anchors.verticalCenter: parent.verticalCenter
        OpticalLabel {
            id: caption
            objectName: "row-text"
            text: row.text
            size: 13.5
            color: Colours.ink
        }
        Item {
            visible: row.sample !== ""
            width: sampleText.implicitWidth
            height: Math.max(caption.height, sampleText.y + sampleText.implicitHeight)
            Text {
                id: sampleText
                objectName: "row-sample"
                y: caption.label.y + caption.label.baselineOffset - baselineOffset
                text: row.sample
                font: row.sampleFont
                color: Colours.ink
                textFormat: Text.PlainText
            }
        }
    }
    Rectangle { objectName: "row-bottom-line"; visible: row.last; anchors.bottom: parent.bottom; width: row.width; height: 1; color: Colours.hairline }
}
