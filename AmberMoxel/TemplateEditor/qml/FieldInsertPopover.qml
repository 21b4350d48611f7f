import QtQuick
import AmberMoxel.Kit

// The Insert list: a search, the blank sorts as chips and the named fields group by group with
// what each types now, and a foot with the Fields shelf's switch and the typing hint. It only
// reports the pick (`picked(id)`) or a detail to set (`setDetail(key)`); the page closes it.
Column {
    id: pop
    objectName: "field-insert"
    property var editor: null
    property string query: ""
    property string chosen: ""
    signal picked(string id)
    signal setDetail(string key)
    readonly property var list: editor ? editor.insertList(query, chosen) : ({ chosen: "", height: 46, empty: "", blanks: [], groups: [] })
    width: 340

    function takeFocus() { search.forceActiveFocus() }
    function move(step) { if (pop.editor) pop.chosen = pop.editor.insertMoved(pop.query, pop.list.chosen, step) }

    Item { width: 1; height: 10 }
    TextBox {
        x: 10
        width: pop.width - 20
        height: 28
        Rectangle {
            width: parent.width
            height: 28
            radius: 7
            color: Colours.inkTint(0.06, Colours.look)
            Row {
                x: 9
                width: parent.width - 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "magnifyingglass"; pointSize: 12; color: Colours.ink4 }
                TextInput {
                    id: search
                    objectName: "field-insert-search"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 26
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    clip: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search blanks and fields"
                    // The choice stays through typing: while the search hides it the first entry
                    // stands in, and it comes back when the search shows it again.
                    onTextEdited: pop.query = search.text
                    Keys.onUpPressed: pop.move(-1)
                    Keys.onDownPressed: pop.move(1)
                    Keys.onReturnPressed: if (pop.list.chosen !== "") pop.picked(pop.list.chosen)
                    Keys.onEnterPressed: if (pop.list.chosen !== "") pop.picked(pop.list.chosen)
                    Text {
                        visible: search.text === ""
                        text: "Search blanks and fields"
                        font: search.font
                        color: Colours.ink4
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
    Item { width: 1; height: 6 }
    Flickable {
        id: scroll
        objectName: "field-insert-list"
        width: pop.width
        height: Math.min(pop.list.height, 380)
        contentWidth: width
        contentHeight: entries.height + 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Keeps the chosen entry in sight.
        function reveal(id) {
            for (let i = 0; i < entries.children.length; ++i) {
                const found = scroll.named(entries.children[i], id)
                if (!found) continue
                const top = found.mapToItem(entries, 0, 0).y
                if (top < scroll.contentY) scroll.contentY = top
                else if (top + found.height > scroll.contentY + scroll.height)
                    scroll.contentY = top + found.height - scroll.height
                return
            }
        }
        function named(item, id) {
            if (item.entryID === id) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = scroll.named(item.children[i], id)
                if (found) return found
            }
            return null
        }
        Connections {
            target: pop
            function onChosenChanged() { if (pop.chosen !== "") scroll.reveal(pop.chosen) }
        }
        Column {
            id: entries
            width: scroll.width
            Item {
                visible: pop.list.empty !== ""
                width: entries.width
                height: visible ? 40 : 0
                Text {
                    objectName: "field-insert-empty"
                    anchors.centerIn: parent
                    text: pop.list.empty
                    font: Kit.systemFont(12.5)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
            }
            InsertHeading { visible: pop.list.blanks.length > 0; title: "Blanks you fill"; width: entries.width }
            Item { visible: pop.list.blanks.length > 0; width: 1; height: 2 }
            FlowLayout {
                objectName: "field-insert-blanks"
                visible: pop.list.blanks.length > 0
                x: 14
                width: entries.width - 28
                spacing: 6
                lineSpacing: 6
                Repeater {
                    model: pop.list.blanks
                    delegate: Item {
                        id: blankChip
                        required property var modelData
                        readonly property string entryID: modelData.id
                        objectName: modelData.id
                        implicitWidth: face.implicitWidth
                        implicitHeight: face.implicitHeight
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        FieldChip {
                            id: face
                            words: blankChip.modelData.title
                            symbol: blankChip.modelData.symbol
                            dashed: blankChip.modelData.dashed
                        }
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -2
                            radius: 8
                            color: "transparent"
                            border.width: 1.5
                            border.color: Colours.copper
                            opacity: pop.list.chosen === blankChip.modelData.id ? 1 : 0
                        }
                        HoverHandler { id: chipHover }
                        TapHandler { onTapped: pop.picked(blankChip.modelData.id) }
                        Hand { }
                        ToolTipText { shown: chipHover.hovered; text: blankChip.modelData.tip }
                    }
                }
            }
            Item { visible: pop.list.blanks.length > 0; width: 1; height: 8 }
            Repeater {
                model: pop.list.groups
                delegate: Column {
                    id: group
                    required property var modelData
                    width: entries.width
                    InsertHeading { title: group.modelData.label; aside: group.modelData.aside; width: group.width }
                    Repeater {
                        model: group.modelData.rows
                        delegate: Rectangle {
                            id: row
                            required property var modelData
                            readonly property string entryID: modelData.id
                            readonly property bool isChosen: pop.list.chosen === modelData.id
                            objectName: modelData.id
                            x: 14
                            width: group.width - 28
                            height: 32
                            radius: 7
                            color: isChosen ? Colours.copper : "transparent"
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.words + ", " + modelData.now
                            MouseArea { anchors.fill: parent; onClicked: pop.picked(row.modelData.id) }
                            Hand { }
                            FieldChip {
                                x: 4
                                anchors.verticalCenter: parent.verticalCenter
                                words: row.modelData.words
                                symbol: row.modelData.symbol
                                chosen: row.isChosen
                            }
                            FieldNowText {
                                objectName: "now " + row.modelData.id
                                anchors.right: parent.right
                                anchors.rightMargin: 4
                                anchors.verticalCenter: parent.verticalCenter
                                kind: row.modelData.kind
                                text: row.modelData.now
                                chosen: row.isChosen
                                settable: row.modelData.detail !== ""
                                setName: "set " + row.modelData.id
                                onSetTapped: pop.setDetail(row.modelData.detail)
                            }
                        }
                    }
                }
            }
        }
    }
    // The Fields shelf's switch.
    Item {
        width: pop.width
        height: 40
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.16, Colours.look) }
        Text {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "Show the Fields shelf"
            font: Kit.systemFont(12.5)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
        AppSwitch {
            identifier: "field-insert-shelf"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            label: "Show the Fields shelf"
            checked: pop.editor ? pop.editor.shelf : false
            onToggled: (on) => { if (pop.editor) pop.editor.shelf = on }
        }
    }
    // The typing hint.
    Rectangle {
        width: pop.width
        height: Math.max(36, hint.implicitHeight + 12)
        color: Colours.paper2
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.16, Colours.look) }
        Row {
            id: hint
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Or type"; font: Kit.systemFont(12); color: Colours.ink3; textFormat: Text.PlainText }
            KeyCap { anchors.verticalCenter: parent.verticalCenter; key: "${"; capHeight: 22; scale: 0.9 }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "or"; font: Kit.systemFont(12); color: Colours.ink3; textFormat: Text.PlainText }
            KeyCap { anchors.verticalCenter: parent.verticalCenter; key: "@"; capHeight: 22; scale: 0.9 }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "as you write"; font: Kit.systemFont(12); color: Colours.ink3; textFormat: Text.PlainText }
        }
    }
}
