import QtQuick
import AmberMoxel.Kit

// "Security & Privacy": where the writing goes with the source in use, which context reaches the
// model, the switch for extensions made by other people, and what always holds.
TopicCard {
    id: card
    objectName: "privacy-card"
    section: 7
    model: app
    preview: Component {
        Row {
            objectName: "privacy-preview"
            spacing: 24
            Accessible.role: Accessible.Grouping
            Accessible.name: "Where your writing goes"
            WritingFlow {
                objectName: "writing-flow"
                anchors.verticalCenter: parent.verticalCenter
                symbol: privacyCard ? privacyCard.symbol : "desktopcomputer"
                name: privacyCard ? privacyCard.receiver : ""
                remote: privacyCard !== null && privacyCard.remote
                label: privacyCard ? privacyCard.flowLabel : ""
            }
            Column {
                spacing: 2
                width: 300
                anchors.verticalCenter: parent.verticalCenter
                Text { objectName: "destination-title"; width: parent.width; wrapMode: Text.Wrap; text: privacyCard ? privacyCard.title : ""; font: Kit.systemFont(14, Font.Medium); color: Colours.ink; textFormat: Text.PlainText }
                Text { objectName: "destination-detail"; width: parent.width; wrapMode: Text.Wrap; text: privacyCard ? privacyCard.detail : ""; font: Kit.systemFont(13); color: Colours.inkNote; lineHeight: 20; lineHeightMode: Text.FixedHeight; textFormat: Text.PlainText }
            }
        }
    }

    TopicGroup {
        name: "Context"
        note: privacyCard ? privacyCard.contextNote : ""
        width: card.width
        DeclaredSwitches {
            section: card.section
            group: "Context"
        }
    }
    TopicGroup {
        name: "Templates"
        width: card.width
        DeclaredRow {
            objectName: "remembered-values"
            width: parent ? parent.width : 480
            setting: "rememberedValues"
            help: privacyCard ? privacyCard.rememberedDetail : ""
            BrandButton {
                objectName: "clear-remembered"
                kind: 1
                size: 2
                text: "Clear"
                enabled: privacyCard !== null && privacyCard.remembered > 0
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (privacyCard) privacyCard.clearRemembered()
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Templates"
        }
    }
    TopicGroup {
        name: "Extensions"
        width: card.width
        // On only once the user allowed it.
        StoredSwitchRow {
            width: parent ? parent.width : 480
            setting: "otherPeoplesExtensions"
            help: privacyCard ? privacyCard.othersDetail : ""
            enabled: privacyCard !== null && !privacyCard.othersTurnedOff
            isOn: privacyCard ? privacyCard.othersAllowed : false
            onToggled: on => { if (privacyCard) privacyCard.setOthers(on) }
        }
        DeclaredSwitches {
            section: card.section
            group: "Extensions"
        }
    }
    // The company's template counts (a page model of their own, present with a company) change
    // the last sentence of "Always".
    Connections {
        target: typeof teamCounts !== "undefined" ? teamCounts : null
        function onChanged() { if (privacyCard) privacyCard.teamCountsChanged() }
    }
    TopicGroup {
        name: "Always"
        width: card.width
        Repeater {
            model: privacyCard ? privacyCard.always : []
            delegate: TopicRow {
                required property string modelData
                required property int index
                objectName: "always-" + index
                width: parent ? parent.width : 480
                title: modelData
                lead: Component {
                    Rectangle {
                        width: 24
                        height: 24
                        radius: 12
                        color: Colours.successTint(0.12, Colours.look)
                        Accessible.ignored: true
                        SymbolIcon { anchors.centerIn: parent; name: "checkmark"; pointSize: 11.5; color: Colours.successText }
                    }
                }
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Always"
        }
    }
}
