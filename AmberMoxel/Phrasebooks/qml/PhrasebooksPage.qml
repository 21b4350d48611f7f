import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// The Phrasebooks page: a waiting library link's phrasebook at its head, the phrasebooks in use,
// then those not in use (switched off, and the library's not installed), as cards narrowed by the
// search; a card's "See all" shows that phrasebook's page in place of the lists.
Item {
    id: root
    objectName: "phrasebooks-page"
    readonly property var page: typeof phrasebooksPage !== "undefined" ? phrasebooksPage : null
    readonly property var kit: typeof kitLinks !== "undefined" ? kitLinks : null
    readonly property var linked: typeof linkedPhrasebook !== "undefined" ? linkedPhrasebook : null
    readonly property bool showingDetail: !!page && page.openID.length > 0

    Component.onCompleted: if (page) page.seen()

    TracksWindowVisibility {
        id: visibility
        anchors.fill: parent

        Flickable {
            objectName: "phrasebooks-list"
            visible: !root.showingDetail
            anchors.fill: parent
            contentWidth: width
            contentHeight: list.implicitHeight + 15 + 28
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: list
                x: 56
                y: 15
                width: root.width - 112
                spacing: 0

                Item {
                    objectName: "header"
                    width: parent.width
                    height: heading.height
                    Column {
                        id: heading
                        width: parent.width - tools.width - 16
                        spacing: 0
                        BackLink { objectName: "back"; title: "Add-ons"; onActivated: if (root.page) root.page.leave() }
                        Text {
                            objectName: "title"
                            topPadding: 10
                            text: "Phrasebooks"
                            font: Kit.tracked(Kit.serif(34), -0.68)
                            color: Colours.ink
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            topPadding: 5
                            width: parent.width
                            text: "Switch one on while you write in its field, and off when you’re done."
                            font: Kit.systemFont(14)
                            color: Colours.inkNote
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                    }
                    Row {
                        id: tools
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        spacing: 10
                        PhraseSearch {
                            objectName: "search"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 240
                            prompt: "Search phrasebooks"
                            text: root.page ? root.page.query : ""
                            onEdited: function(text) { if (root.page) root.page.query = text }
                        }
                        BrandButton {
                            objectName: "add-from-file"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Add from File…"
                            symbol: "doc.text"
                            kind: 1
                            size: 1
                            onClicked: if (root.page) root.page.addFromFile()
                            HoverHandler { id: addHover }
                            ToolTipText { shown: addHover.hovered; text: "Add a phrasebook from a file" }
                        }
                    }
                }

                Item { width: 1; height: 16 }

                LinkedPackage {
                    id: linkGroup
                    objectName: "linked-phrasebook"
                    width: parent.width
                    group: root.linked
                    phrasebookCard: Component {
                        PhraseCard {
                            id: linkedCard
                            page: root.page
                            kit: root.kit
                            item: root.page ? root.page.cardOf(linkGroup.phrasebookID) : ({})
                            windowVisible: visibility.windowVisible
                            Connections {
                                target: root.page
                                function onChanged() { linkedCard.item = root.page.cardOf(linkGroup.phrasebookID) }
                            }
                        }
                    }
                }
                Item { visible: linkGroup.visible; width: 1; height: 24 }

                Column {
                    objectName: "in-use"
                    width: parent.width
                    spacing: 11
                    Item {
                        width: parent.width
                        height: Math.max(inUseName.height, note.height)
                        SectionName { id: inUseName; name: "In use"; count: root.page ? root.page.inUseCount : "" }
                        Text {
                            id: note
                            objectName: "note"
                            anchors.right: parent.right
                            width: Math.min(implicitWidth, parent.width - inUseName.width - 16)
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            textFormat: Text.StyledText
                            font: Kit.systemFont(12.5)
                            color: Colours.inkNote
                            text: root.noteText(root.page ? root.page.note : [])
                        }
                    }
                    PhraseGrid {
                        objectName: "in-use-grid"
                        visible: root.page ? root.page.inUseQuiet.length === 0 : false
                        width: parent.width
                        page: root.page
                        kit: root.kit
                        cards: root.page ? root.page.inUse : []
                        windowVisible: visibility.windowVisible
                    }
                    QuietLine {
                        objectName: "in-use-quiet"
                        visible: text.length > 0
                        text: root.page ? root.page.inUseQuiet : ""
                    }
                }

                Item { width: 1; height: 50 }

                Column {
                    objectName: "not-in-use"
                    width: parent.width
                    spacing: 11
                    SectionName { name: "Not in use"; count: root.page ? root.page.notInUseCount : "" }
                    PhraseGrid {
                        objectName: "not-in-use-grid"
                        visible: root.page ? root.page.notInUseState === "grid" : false
                        width: parent.width
                        page: root.page
                        kit: root.kit
                        cards: root.page ? root.page.notInUse : []
                        windowVisible: visibility.windowVisible
                    }
                    Row {
                        objectName: "not-in-use-loading"
                        visible: root.page ? root.page.notInUseState === "loading" : false
                        spacing: 8
                        LoadingDots { anchors.verticalCenter: parent.verticalCenter }
                        QuietLine { text: root.page ? root.page.notInUseQuiet : "" }
                    }
                    QuietLine {
                        objectName: "not-in-use-quiet"
                        visible: root.page ? root.page.notInUseState === "failed" || root.page.notInUseState === "quiet" : false
                        text: root.page ? root.page.notInUseQuiet : ""
                        action: root.page && root.page.notInUseState === "failed" ? "Refresh" : ""
                        onActed: if (root.page) root.page.refresh()
                    }
                }
            }
        }

        Flickable {
            objectName: "phrasebook-detail"
            visible: root.showingDetail
            anchors.fill: parent
            contentWidth: width
            contentHeight: detailLoader.height + 14
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Loader {
                id: detailLoader
                x: 56
                y: 14
                width: root.width - 112
                active: root.showingDetail
                sourceComponent: PhrasebookDetail { width: detailLoader.width; page: root.page; kit: root.kit }
            }
        }
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    // The note with its emphasised words bold in ink.
    function noteText(runs) {
        let out = ""
        for (const run of runs)
            out += run.emphasised ? "<b><font color=\"" + Colours.ink + "\">" + escaped(run.text) + "</font></b>" : escaped(run.text)
        return out
    }
}
