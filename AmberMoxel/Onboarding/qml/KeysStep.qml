import QtQuick
import AmberMoxel.Kit

// Step two: the keys that work with a suggestion, as they are set now, and the semicolon that
// starts a template's trigger.
Column {
    id: step
    spacing: 0

    Reveal {
        order: 1
        width: step.width
        Text {
            objectName: "keys-explanation"
            width: step.width
            topPadding: 14
            wrapMode: Text.Wrap
            text: onboarding ? onboarding.keysExplanation : ""
            font: Kit.systemFont(12.5)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
    Item { width: 1; height: 16 }
    Reveal {
        order: 2
        width: step.width
        CreamBox {
            width: step.width
            Column {
                width: parent.width
                spacing: 0
                KeyRow { width: parent.width; caption: "Take the next word"; KeyCombo { label: onboarding ? onboarding.wordKey : ""; capHeight: 26 } }
                KeyRow { width: parent.width; caption: "Take all of it"; KeyCombo { label: onboarding ? onboarding.allKey : ""; capHeight: 26 } }
                KeyRow { width: parent.width; caption: "Not now. Or just keep typing."; KeyCap { key: "esc"; capHeight: 26 } }
                KeyRow {
                    width: parent.width
                    last: true
                    caption: "Types a template you saved: "
                    sample: "Best wishes, Sam"
                    TriggerChip { prefix: ";"; name: "sig"; size: 2 }
                }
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
