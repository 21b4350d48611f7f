import QtQuick
import AmberMoxel.Kit

// "Apps": a search box in the header, a band of the first applications met with a dot for
// whether suggestions are on there and a sentence of counts, then every application known,
// grouped into "Needs setup", "On" and "Off", each row with its actions.
TopicCard {
    id: card
    objectName: "apps-card"
    section: 6
    model: app
    accessory: Component {
        HeaderSearchField {
            objectName: "apps-search"
            prompt: "Search apps"
            boxWidth: 240
            text: settingsPage ? settingsPage.appsSearch : ""
            onTextChanged: if (settingsPage) settingsPage.appsSearch = text
        }
    }
    Binding { target: appsCard; property: "search"; value: settingsPage ? settingsPage.appsSearch : ""; when: appsCard !== null }
    preview: Component {
        Row {
            objectName: "apps-preview"
            spacing: 16
            width: parent ? parent.width : 500
            Row {
                id: tiles
                spacing: 4
                Repeater {
                    model: appsCard ? appsCard.tiles : []
                    delegate: Column {
                        id: tile
                        required property var modelData
                        width: 84
                        spacing: 6
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.name + ", " + (modelData.off ? "off" : "on")
                        Item {
                            width: 40
                            height: 40
                            anchors.horizontalCenter: parent.horizontalCenter
                            AppIcon { anchors.fill: parent; identifier: tile.modelData.id; opacity: tile.modelData.off ? 0.55 : 1 }
                            Rectangle {
                                x: 40 - 7 + 4 - 9
                                y: 40 - 7 + 4 - 9
                                width: 18
                                height: 18
                                radius: 9
                                color: Colours.paper2
                                Rectangle {
                                    objectName: "dot"
                                    anchors.centerIn: parent
                                    width: 14
                                    height: 14
                                    radius: 7
                                    color: tile.modelData.off ? Colours.paper : Colours.successDot
                                    border.width: tile.modelData.off ? 1.5 : 0
                                    border.color: Colours.ink4
                                }
                            }
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            text: tile.modelData.name
                            font: Kit.systemFont(13)
                            color: Colours.ink
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            Text {
                objectName: "apps-sentence"
                width: Math.min(220, Math.max(120, parent.width - tiles.width - 16 - 12))
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                text: appsCard ? appsCard.sentence + "." : ""
                font: Kit.systemFont(13.5)
                color: Colours.inkNote
                textFormat: Text.PlainText
            }
        }
    }

    TopicGroup {
        objectName: "apps-empty"
        visible: appsCard !== null && (appsCard.known === 0 || appsCard.groups.length === 0)
        name: "Apps"
        width: card.width
        TopicRow {
            objectName: "apps-empty-row"
            width: parent ? parent.width : 480
            title: appsCard && appsCard.known === 0 ? "No apps yet" : "No apps match \u201C" + (appsCard ? appsCard.search : "") + "\u201D"
            detail: appsCard && appsCard.known === 0 ? "Apps appear here after you switch to them, with suggestions on." : ""
            BrandButton {
                objectName: "clear-search"
                visible: appsCard !== null && appsCard.known > 0
                text: "Clear Search"
                kind: 1
                size: 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (settingsPage) settingsPage.appsSearch = ""
            }
        }
    }
    Repeater {
        model: appsCard ? appsCard.groups : []
        delegate: TopicGroup {
            id: group
            required property var modelData
            objectName: "apps-group-" + modelData.title
            name: modelData.name
            note: modelData.note
            width: card.width
            Repeater {
                model: group.modelData.entries
                delegate: AppRow {
                    required property var modelData
                    width: group.width
                    entry: modelData
                }
            }
        }
    }
}
