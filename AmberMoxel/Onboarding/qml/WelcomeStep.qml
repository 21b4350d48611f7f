import QtQuick
import AmberMoxel.Kit

// Step one: what the program does, shown happening in the typing demonstration, and the three
// steps to come.
Column {
    id: step
    spacing: 0

    Reveal {
        order: 1
        width: step.width
        Lead {
            width: step.width
            text: "Amber Moxel suggests how your sentence could continue, in grey, right after your cursor. Press a key to take it, or keep writing your own words."
        }
    }
    Item { width: 1; height: 16 }
    Reveal {
        order: 2
        width: step.width
        WelcomeDemo {
            objectName: "welcome-demo"
            width: step.width
            wordKey: onboarding ? onboarding.wordKey : "\u21E5"
            allKey: onboarding ? onboarding.allKey : "\u2303F"
        }
    }
    Reveal {
        order: 3
        width: step.width
        Text {
            topPadding: 22
            bottomPadding: 8
            text: "Setup takes about a minute"
            font: Kit.systemFont(12.5, Font.DemiBold)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
    Reveal {
        order: 3
        width: step.width
        Column {
            objectName: "steps-to-come"
            width: step.width
            spacing: 0
            Repeater {
                model: [{ symbol: "keyboard", text: "Choose your keys" },
                        { symbol: "arrow.down.circle",
                          text: onboarding && onboarding.hasSystemModel ? "Choose a writing model" : "Download a writing model" },
                        // The set has no raised hand; the shield stands for the permission.
                        { symbol: "lock.shield", text: "Allow access in your other apps" }]
                delegate: StepRow {
                    required property var modelData
                    required property int index
                    width: step.width
                    leadWidth: 22
                    // Lower than the keys step's rows, so the first step stands whole above the
                    // agreement in the wizard's fixed window.
                    padding: 6
                    minimumHeight: 36
                    last: index === 2
                    text: modelData.text
                    SymbolIcon { name: modelData.symbol; pointSize: 15; color: Colours.copper; width: 18; height: 18 }
                }
            }
        }
    }
}
