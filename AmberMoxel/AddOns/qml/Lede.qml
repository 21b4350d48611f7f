import QtQuick
import AmberMoxel.Kit

// The paragraph under the Add-ons title: words flowed like text, with the slash trigger chip in
// the sentence; read as one sentence.
FlowLayout {
    id: root
    readonly property string before: "A model writes your suggestions. Extensions add commands you type with"
    readonly property string after: "and phrasebooks give it the words of the field you\u2019re writing in."
    readonly property font face: Kit.systemFont(15)
    spacing: metrics.advanceWidth
    lineSpacing: 0
    lineHeight: 22.5
    lineBaseline: Kit.lineBoxBaseline(22.5, face)
    Accessible.role: Accessible.StaticText
    Accessible.name: before + " slash, " + after

    TextMetrics { id: metrics; font: root.face; text: " " }

    // A hidden repeater takes no place in the flow; its words do.
    Repeater {
        visible: false
        model: root.before.split(" ").filter(w => w !== "")
        Text {
            required property string modelData
            text: modelData
            font: root.face
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
    // The chip and its comma, on one baseline.
    Item {
        objectName: "ledeChip"
        readonly property real base: Math.max(chip.baselineOffset, comma.baselineOffset)
        implicitWidth: chip.implicitWidth + comma.implicitWidth
        implicitHeight: Math.max(chip.y + chip.implicitHeight, comma.y + comma.implicitHeight)
        baselineOffset: base
        TriggerChip {
            id: chip
            y: parent.base - baselineOffset
            prefix: "/"
            size: 1
            onBaseline: true
            Accessible.ignored: true
        }
        Text {
            id: comma
            x: chip.implicitWidth
            y: parent.base - baselineOffset
            text: ","
            font: root.face
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
    Repeater {
        visible: false
        model: root.after.split(" ").filter(w => w !== "")
        Text {
            required property string modelData
            text: modelData
            font: root.face
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
