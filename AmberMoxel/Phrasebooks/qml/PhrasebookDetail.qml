import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// The page of one phrasebook: what it is and what switching it on does, its update, removal and
// use switch, the template packs that go with it, a box to try it while it is on, and its words
// with their search. `kit` is a KitLinks.
Column {
    id: root
    property var page: null
    property var kit: null
    readonly property var item: page ? page.detail : ({})
    spacing: 0
    Component.onCompleted: if (page && item.id && !item.read) page.loadWords(item.id)

    BackLink {
        objectName: "detail-back"
        title: "Phrasebooks"
        onActivated: if (root.page) root.page.openID = ""
    }

    Item {
        width: root.width
        height: Math.max(titles.height, 30) + 6
        Column {
            id: titles
            y: 6
            width: root.width - status.width - 16
            spacing: 4
            Text {
                objectName: "detail-name"
                width: parent.width
                text: root.item.name || ""
                font: Kit.tracked(Kit.serif(34), -0.68)
                color: Colours.ink
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "detail-meta"
                width: parent.width
                text: root.item.meta || ""
                font: Kit.systemFont(13)
                color: Colours.ink2
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Row {
            id: status
            objectName: "status"
            anchors.right: parent.right
            y: 6 + 8
            height: 22
            spacing: 14
            UpdateLink {
                objectName: "detail-update"
                visible: (root.item.update || "").length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: root.item.name || ""
                version: root.item.update || ""
                enabled: !root.item.busy
                onAction: if (root.page) root.page.update(root.item.id)
            }
            BrandButton {
                id: remove
                objectName: "detail-remove"
                visible: !!root.item.removable
                anchors.verticalCenter: parent.verticalCenter
                text: "Remove"
                kind: 1
                size: 1
                Accessible.name: "Remove " + (root.item.name || "") + " from this computer"
                onClicked: if (root.page) root.page.remove(root.item.id)
                HoverHandler { id: removeHover }
                ToolTipText {
                    shown: removeHover.hovered
                    text: "Take " + (root.item.name || "") + " off this computer. It came from a file, so add the file again to use it."
                }
            }
            UseSwitch {
                objectName: "detail-use"
                anchors.verticalCenter: parent.verticalCenter
                name: root.item.name || ""
                inUse: !!root.item.inUse
                busy: !!root.item.busy
                onSwitched: function(on) { if (root.page) root.page.setUse(root.item.id, on) }
            }
        }
    }

    Item { width: 1; height: 8 }
    Text {
        objectName: "detail-summary"
        width: root.width
        text: root.item.summary || ""
        font: Kit.systemFont(14)
        color: Colours.inkNote
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Item { width: 1; height: 14 }
    Text {
        objectName: "what-it-does"
        width: Math.min(640, root.width)
        text: root.item.whatItDoes || ""
        font: Kit.systemFont(13)
        color: Colours.ink2
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Item { width: 1; height: 18 }
    KitPackGroup {
        id: kitGroup
        objectName: "kit-packs"
        kit: root.kit
        phrasebookID: root.item.id || ""
        phrasebook: root.item.name || ""
    }
    Item { visible: kitGroup.visible; width: 1; height: 18 }

    // The box holds the program's own editor, whose type is registered with the Write tab's: it
    // is loaded when shown, not when the page is read.
    Loader {
        objectName: "try-it-loader"
        width: root.width
        active: !!root.item.inUse
        visible: active
        source: "TryItHere.qml"
        onLoaded: {
            item.objectName = "try-it-here"
            item.width = Qt.binding(function() { return root.width })
            item.app = Qt.binding(function() { return root.page ? root.page.app : null })
            item.steps = Qt.binding(function() { return root.item.steps || [] })
            item.placeholder = Qt.binding(function() { return root.item.placeholder || "" })
            item.wordAccept = Qt.binding(function() { return root.page ? root.page.wordAccept : "" })
            item.allAccept = Qt.binding(function() { return root.page ? root.page.allAccept : "" })
        }
    }
    Column {
        objectName: "try-when-on"
        visible: !root.item.inUse
        width: root.width
        spacing: 6
        Text {
            text: "Try it here"
            font: Kit.serif(21)
            color: Colours.ink
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: root.item.tryWhenOn || ""
            font: Kit.systemFont(13.5)
            color: Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
    Item { width: 1; height: 18 }

    Column {
        objectName: "words"
        width: root.width
        spacing: 10
        Item {
            width: parent.width
            height: 32
            Text {
                id: wordCount
                objectName: "word-count"
                anchors.verticalCenter: parent.verticalCenter
                text: root.item.count || ""
                font: Kit.systemFont(13, Font.Medium)
                color: Colours.ink2
                textFormat: Text.PlainText
                // A new count swaps in with the swap motion; at once under Reduce Motion.
                property bool ready: false
                Component.onCompleted: ready = true
                onTextChanged: if (ready && !Appearance.reduceMotion) countIn.restart()
                NumberAnimation {
                    id: countIn
                    target: wordCount
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Motion.seconds(Motion.Swap) * 1000 * Appearance.motionPace
                    easing: Motion.easing(Motion.Swap)
                }
            }
            PhraseSearch {
                objectName: "find-word"
                visible: !!root.item.showFind
                anchors.right: parent.right
                width: 220
                prompt: "Find a word"
                text: root.page ? root.page.find : ""
                onEdited: function(text) { if (root.page) root.page.find = text }
            }
        }
        FlowLayout {
            objectName: "word-chips"
            visible: (root.item.noWord || "").length === 0
            width: parent.width
            spacing: 6
            lineSpacing: 6
            Repeater {
                model: root.item.words || []
                TermChip { required property string modelData; term: modelData }
            }
        }
        Text {
            objectName: "no-word"
            visible: text.length > 0
            topPadding: 6
            bottomPadding: 6
            width: parent.width
            text: root.item.noWord || ""
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 28 }
    }
}
