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
    Item { width: 1; height: 18 }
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
        Column {
            width: step.width
            topPadding: 22
            spacing: 8
            Text {
                text: "Setup takes about a minute"
                font: Kit.systemFont(12.5, Font.DemiBold)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            Repeater {
                model: [{ symbol: "keyboard", text: "Choose your keys" },
                        { symbol: "arrow.down.circle", text: "Download a writing model" },
                        { symbol: "lock.shield", text: "Allow access in your other apps" }]
                delegate: Row {
                    required property var modelData
                    spacing: 10
                    SymbolIcon { name: modelData.symbol; pointSize: 13; color: Colours.copper; width: 16; height: 16 }
                    Text { text: modelData.text; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText }
                }
            }
        }
    }
}
