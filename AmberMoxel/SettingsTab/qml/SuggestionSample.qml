import QtQuick
import AmberMoxel.Kit

// The suggestion card's sample: a sentence whose last words are drawn as an inline suggestion is,
// in the chosen colour (else a 0.55 grey) at the chosen opacity, followed by the accept key when
// the Tab hint is on and the whole line fits; otherwise the sentence wraps without the key.
// `hint` is {label, gap, lift}, or null for no key. One element for screen readers.
Item {
    id: sample
    // The card model's colour: the chosen one, else the 0.55 grey.
    property color color: Colours.ink3
    property real suggestionOpacity: 1
    property var hint: null
    readonly property string typed: "Thanks for the notes. I\u2019ll send the revised draft "
    readonly property string suggested: "by Friday morning."
    // The opacity as drawn: changes move with the swap motion.
    property real shownOpacity: suggestionOpacity
    Behavior on shownOpacity { MotionAnimation { motion: Motion.Swap } }
    readonly property color suggestedColor: Colours.faded(color, shownOpacity)
    readonly property bool keyShown: hint !== null && key.valid
                                     && measure.implicitWidth + hint.gap + key.implicitWidth - 1 <= width
    implicitWidth: measure.implicitWidth
    implicitHeight: sentence.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: "Preview of suggestion text"

    FontMetrics { id: metrics; font: Kit.serif(20) }
    // The sentence at its ideal size, on one line, to see whether the key fits after it.
    Text {
        id: measure
        visible: false
        text: sample.typed + sample.suggested
        font: Kit.serif(20)
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    Text {
        id: sentence
        objectName: "sample-sentence"
        width: sample.width
        wrapMode: sample.keyShown ? Text.NoWrap : Text.Wrap
        text: sample.typed + "<font color=\"" + sample.suggestedColor + "\">" + sample.suggested + "</font>"
        textFormat: Text.StyledText
        font: Kit.serif(20)
        color: Colours.ink
        lineHeightMode: Text.FixedHeight
        lineHeight: metrics.lineSpacing + 5
        Accessible.ignored: true
    }
    // The key's face ends `lift` points above the first line's baseline, `gap` points after it.
    TabHintKeyItem {
        id: key
        objectName: "sample-key"
        visible: sample.keyShown
        x: measure.implicitWidth + (sample.hint ? sample.hint.gap : 0) - 1
        y: sentence.baselineOffset - (sample.hint ? sample.hint.lift : 0) - (implicitHeight - 1)
        label: sample.hint ? sample.hint.label : ""
        textSize: 20
        opacity: sample.shownOpacity
        Accessible.ignored: true
    }
}
