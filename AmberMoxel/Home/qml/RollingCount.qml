import QtQuick
import AmberMoxel.Kit

// A count followed by "×" in digits of equal width. When the count changes, each digit that
// differs rolls to its new value as a counter counting up does: the old digit rises out of its
// slot while the new one rises in from below, with the swap motion; at once under Reduce Motion.
Row {
    id: root
    property int value: 0
    property font font: Kit.systemFont(12)
    property color color: Colours.ink3
    readonly property string text: value + "\u00D7"
    // Digits still rolling; none once every slot has settled.
    property int rolling: 0
    // Slots for the digits, ones last; a longer count makes them afresh, without rolling.
    readonly property int places: Math.max(7, digits.length)
    readonly property string digits: String(Math.max(0, value))

    FontMetrics { id: metrics; font: root.font }
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d < 10; ++d) widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }

    // The count last shown: a count coming from none shows at once.
    property int before: 0
    function digitAt(place) {
        const all = String(Math.max(0, value))
        return place < all.length ? all.charAt(all.length - 1 - place) : ""
    }
    onValueChanged: {
        const roll = before > 0 && !Appearance.reduceMotion
        for (let i = 0; i < slots.count; ++i) {
            const slot = slots.itemAt(i)
            if (slot) slot.show(digitAt(slot.place), roll)
        }
        before = value
    }
    Component.onCompleted: before = value

    Repeater {
        id: slots
        model: root.places
        onItemAdded: function (index, item) { item.show(root.digitAt(item.place), false) }
        Item {
            id: slot
            required property int index
            // Counted from the ones.
            readonly property int place: root.places - 1 - index
            property string digit: ""
            function show(to, roll) {
                if (to === digit) return
                old.text = digit
                digit = to
                if (roll) rollUp.restart()
            }
            width: digit !== "" ? root.digitWidth : 0
            height: metrics.height
            clip: rollUp.running
            Text {
                id: now
                width: slot.width
                text: slot.digit
                font: root.font
                color: root.color
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                id: old
                width: root.digitWidth
                opacity: 0
                font: root.font
                color: root.color
                horizontalAlignment: Text.AlignHCenter
            }
            ParallelAnimation {
                id: rollUp
                readonly property real ms: Motion.seconds(Motion.Swap) * 1000 * Appearance.motionPace
                onRunningChanged: root.rolling += running ? 1 : -1
                NumberAnimation { target: now; property: "y"; from: slot.height; to: 0; duration: rollUp.ms; easing: Motion.easing(Motion.Swap) }
                NumberAnimation { target: now; property: "opacity"; from: 0; to: 1; duration: rollUp.ms; easing: Motion.easing(Motion.Swap) }
                NumberAnimation { target: old; property: "y"; from: 0; to: -slot.height; duration: rollUp.ms; easing: Motion.easing(Motion.Swap) }
                NumberAnimation { target: old; property: "opacity"; from: 1; to: 0; duration: rollUp.ms; easing: Motion.easing(Motion.Swap) }
            }
        }
    }
    Text {
        text: "\u00D7"
        font: root.font
        color: root.color
    }
}
