import QtQuick
import AmberMoxel.Kit

// The Fields shelf: a narrow column of every named field, grouped, with a search on top; each
// chip drags "${name}" onto the template's text. Close turns the shelf's switch off.
Rectangle {
    id: shelf
    objectName: "field-shelf"
    property var editor: null
    property string query: ""
    // What follows the pointer while a chip is dragged (the page's `BadgeDrag`).
    property var dragProxy: null
    // Asked again as the search or the writer's details change (a detail set while it shows).
    readonly property var groups: editor ? shelf.groupsFor(query, editor.detailsRevision) : []
    function groupsFor(text, revision) { return editor.shelfGroups(text) }
    signal close()
    width: 200
    color: "transparent"
    Accessible.role: Accessible.Grouping
    Accessible.name: "Fields shelf"

    // Each showing starts with an empty search: the switch going off puts the old one away.
    Connections {
        target: shelf.editor
        function onShelfChanged() {
            if (shelf.editor.shelf) return
            search.clear()
            shelf.query = ""
        }
    }

    Row {
        id: header
        width: shelf.width
        spacing: 6
        TextBox {
            width: shelf.width - 30
            height: 28
            PaperSurface {
                width: parent.width
                height: 28
                cornerRadius: 7
                Row {
                    x: 8
                    width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "magnifyingglass"; pointSize: 11; color: Colours.ink4 }
                    TextInput {
                        id: search
                        objectName: "field-shelf-search"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24
                        font: Kit.systemFont(12.5)
                        color: Colours.ink
                        clip: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Fields"
                        onTextEdited: shelf.query = search.text
                        Text { visible: search.text === ""; text: "Fields"; font: search.font; color: Colours.ink4; textFormat: Text.PlainText }
                    }
                }
            }
        }
        Item {
            objectName: "field-shelf-close"
            width: 24
            height: 28
            Accessible.role: Accessible.Button
            Accessible.name: "Hide the Fields shelf"
            Accessible.onPressAction: shelf.close()
            SymbolIcon { anchors.centerIn: parent; name: "xmark"; pointSize: 11; color: Colours.ink3 }
            HoverHandler { id: closeHover }
            TapHandler { onTapped: shelf.close() }
            Hand { }
            ToolTipText { shown: closeHover.hovered; text: "Hide the Fields shelf. Insert\u2019s list switches it on again." }
        }
    }
    Flickable {
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: shelf.width
        contentWidth: width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: shelf.width
            spacing: 4
            Repeater {
                model: shelf.groups
                delegate: Column {
                    id: group
                    required property var modelData
                    width: column.width
                    InsertHeading { x: -14; width: group.width + 28; title: group.modelData.label; aside: group.modelData.aside }
                    FlowLayout {
                        width: group.width
                        spacing: 6
                        lineSpacing: 6
                        Repeater {
                            model: group.modelData.chips
                            delegate: FieldChip {
                                id: chip
                                required property var modelData
                                objectName: "shelf " + modelData.name
                                words: modelData.words
                                symbol: modelData.symbol
                                opacity: dragging ? 0.35 : 1
                                property bool dragging: false
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Accessible.description: "Drag onto the template\u2019s text"
                                // Dimmed for a moment as the drag starts; the page-size chip with the
                                // full label follows the pointer.
                                Timer { id: undim; interval: 400; onTriggered: chip.dragging = false }
                                DragHandler {
                                    id: dragger
                                    target: null
                                    onActiveChanged: {
                                        if (!shelf.dragProxy) return
                                        if (active) {
                                            chip.dragging = true
                                            undim.restart()
                                            shelf.dragProxy.begin(-1, chip.modelData.drag, { words: chip.modelData.label, symbol: chip.modelData.symbol },
                                                                  dragger.centroid.scenePosition)
                                        } else {
                                            shelf.dragProxy.end()
                                        }
                                    }
                                    onCentroidChanged: if (active && shelf.dragProxy) shelf.dragProxy.follow(dragger.centroid.scenePosition)
                                }
                                HoverHandler { id: chipHover }
                                Hand { }
                                ToolTipText { shown: chipHover.hovered; text: "Drag onto the page: " + chip.modelData.label }
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "field-shelf-note"
                width: column.width
                wrapMode: Text.Wrap
                text: shelf.groups.length > 0 ? "Drag one onto the page." : "No field called \u201c" + shelf.query + "\u201d"
                font: Kit.systemFont(12)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
        }
    }
}
