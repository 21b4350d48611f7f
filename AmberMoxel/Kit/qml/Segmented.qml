import QtQuick
import AmberMoxel.Kit

// The application's segmented control: a capsule track with one text segment per option and a
// raised thumb that glides (the move motion) to the chosen one. `options` is a list of
// {value, title}; `selection` is the chosen value (the first option shows as chosen when none
// matches, without changing it); a click, or Space or Return on a focused segment, emits `picked`
// and leaves `selection` to the caller, whose binding of it stays. `compact`: 12.5 pt, 14-point
// insets, 26 tall.
// Given less width than it needs (large text), the segments share it and their titles wrap.
Item {
    id: root
    property var options: []
    property var selection
    property bool compact: false
    signal picked(var value)
    readonly property int chosenIndex: {
        for (var i = 0; i < options.length; ++i) if (options[i].value === selection) return i
        return 0
    }
    readonly property real inset: compact ? 14 : 22
    readonly property real naturalWidth: {
        var w = 0
        for (var i = 0; i < segments.children.length; ++i)
            if (segments.children[i].naturalWidth !== undefined) w += segments.children[i].naturalWidth
        return w
    }
    // The share of its natural width each segment gets: 1 unless the control is narrower.
    readonly property real squeeze: width > 0 && naturalWidth > 0 && width - 6 < naturalWidth ? (width - 6) / naturalWidth : 1
    implicitWidth: naturalWidth + 6
    implicitHeight: segments.height + 6
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.PageTabList

    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.tabTrack }
    Item {
        id: thumb
        objectName: "thumb"
        // By the repeater's count, which tells when the segments are made (the row's children
        // do not always tell, and the thumb then stays empty).
        readonly property Item target: segmentRepeater.count > root.chosenIndex ? segmentRepeater.itemAt(root.chosenIndex) : null
        x: target ? target.x + 3 : 3
        y: 3
        width: target ? target.width : 0
        height: target ? target.height : (root.compact ? 26 : 38)
        Behavior on x { enabled: thumb.width > 0; MotionAnimation { motion: Motion.Move } }
        Behavior on width { enabled: thumb.width > 0; MotionAnimation { motion: Motion.Move } }
        PaperShape {
            x: -outset; y: -outset; width: parent.width + 2 * outset; height: parent.height + 2 * outset
            // On a dark card the raised colour sits too close to the track's: a lighter wash tells
            // the chosen segment apart.
            radius: -1; fill: Appearance.dark ? Colours.inkTint(0.2, Colours.look) : Colours.tabOn; edge: Colours.tabOnEdge
            shadowY: 1; shadowBlur: 2; shadowColor: Colours.tabOnShadow
        }
    }
    Row {
        id: segments
        x: 3
        y: 3
        Repeater {
            id: segmentRepeater
            model: root.options
            Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool chosen: index === root.chosenIndex
                objectName: "segment" + index
                readonly property real naturalWidth: title.implicitWidth + 2 * root.inset
                implicitWidth: naturalWidth * root.squeeze
                implicitHeight: Math.max(root.compact ? 26 : 38, title.height + 8)
                width: implicitWidth
                height: implicitHeight
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selected: chosen
                Accessible.onPressAction: root.pick(modelData.value)
                Keys.onSpacePressed: root.pick(modelData.value)
                Keys.onReturnPressed: root.pick(modelData.value)
                Keys.onEnterPressed: root.pick(modelData.value)
                Text {
                    id: title
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, segment.width - 2 * root.inset * root.squeeze)
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: segment.modelData.title
                    font: Kit.systemFont(root.compact ? 12.5 : 14.5, Font.Medium)
                    color: segment.chosen ? Colours.ink : Colours.ink2
                    textFormat: Text.PlainText
                    Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                }
                KeyboardRing { objectName: "focusRing"; visible: segment.activeFocus; cornerRadius: segment.height / 2 }
                Hand { }
                TapHandler { onTapped: root.pick(segment.modelData.value) }
            }
        }
    }
    function pick(value) {
        if (enabled) picked(value)
    }
}
