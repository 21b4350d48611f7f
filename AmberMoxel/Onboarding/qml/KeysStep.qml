import QtQuick
import AmberMoxel.Kit
import "../../Ghost/qml" as GhostViews

// Step two: a still sample of a guess with what the copper cursor means, the keys that work with
// a suggestion as they are set now, and the semicolon that starts a template's trigger.
Column {
    id: step
    spacing: 0

    Item { width: 1; height: 16 }
    Reveal {
        order: 1
        width: step.width
        CreamBox {
            objectName: "keys-sample"
            width: step.width
            radius: 16
            sides: 18
            ends: 14
            Column {
                width: parent.width
                spacing: 6
                Item {
                    width: parent.width
                    height: 28.5
                    GhostViews.GhostLine {
                        id: sampleLine
                        objectName: "keys-sample-line"
                        width: parent.width
                        y: Kit.lineBoxBaseline(28.5, lineFont) - textBaseline
                        typed: "Thanks for the notes. I\u2019ll send it"
                        guess: " by Friday morning."
                        size: 19
                        serif: true
                        showsTab: false
                    }
                    // The wizard's own look, light or dark, not the other applications' palette.
                    Binding { target: sampleLine.typedItem; property: "color"; value: Colours.ink }
                    Binding { target: sampleLine.guessItem; property: "color"; value: Colours.ghost }
                }
                Text {
                    objectName: "keys-explanation"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: onboarding ? onboarding.keysExplanation : ""
                    font: Kit.systemFont(12.5)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 18.125
                    color: Colours.ink2
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Item { width: 1; height: 18 }
    Reveal {
        order: 2
        width: step.width
        Column {
            objectName: "keys-rows"
            width: step.width
            spacing: 0
            StepRow {
                width: parent.width; leadWidth: 96; text: "Take the next word"
                KeyCombo { objectName: "keys-word"; label: onboarding ? onboarding.wordKey : ""; capHeight: 26 }
            }
            StepRow {
                width: parent.width; leadWidth: 96; text: "Take all of it"
                KeyCombo { objectName: "keys-all"; label: onboarding ? onboarding.allKey : ""; capHeight: 26 }
            }
            StepRow {
                width: parent.width; leadWidth: 96; text: "Not now. Or just keep typing."
                KeyCap { key: "esc"; capHeight: 26 }
            }
            StepRow {
                width: parent.width; leadWidth: 96; last: true
                text: "Types a template you saved: "
                sample: "Best wishes, Sam"
                TriggerChip { prefix: ";"; name: "sig"; size: 2 }
            }
        }
    }
    Reveal {
        order: 3
        width: step.width
        Text {
            topPadding: 12
            text: "Change these any time in Settings \u203A Keyboard."
            font: Kit.systemFont(12)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
    }
}
