import QtQuick
import AmberMoxel.Kit

// The Add-ons overview's phrasebooks block: every phrasebook the user has or the library offers
// as a chip that switches it, a note on what the ones in use do, and a link to the Phrasebooks
// page. `page` is the Phrasebooks page's model (on the Add-ons overview, its `phrasebooksPage`).
Column {
    id: root
    property var page: typeof phrasebooksPage !== "undefined" ? phrasebooksPage : null
    spacing: 12

    Item {
        width: root.width
        height: heading.implicitHeight
        Row {
            id: heading
            spacing: 8
            Text {
                id: title
                text: "Phrasebooks"
                font: Kit.tracked(Kit.serif(19, Font.Medium), -0.19)
                color: Colours.ink
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                anchors.baseline: title.baseline
                text: "the words your field uses"
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
        }
        CopperLink {
            objectName: "browse-phrasebooks"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            size: 13
            text: root.page ? root.page.browseTitle : ""
            onClicked: if (root.page) root.page.browse()
        }
    }
    FlowLayout {
        objectName: "phrasebook-chips"
        visible: root.page ? root.page.chips.length > 0 : false
        width: root.width
        spacing: 8
        lineSpacing: 8
        Repeater {
            model: root.page ? root.page.chips : []
            PhrasebookChip {
                required property var modelData
                objectName: "chip-" + modelData.id
                name: modelData.name
                inUse: modelData.inUse
                busy: modelData.busy
                onFlipped: if (root.page) root.page.flip(modelData.id)
            }
        }
    }
    // No chip: why, and the way on.
    Row {
        objectName: "phrasebook-quiet"
        visible: root.page ? root.page.chipsQuiet !== "" : false
        width: root.width
        spacing: 10
        Text {
            objectName: "phrasebook-quiet-text"
            width: Math.min(implicitWidth, root.width - (refresh.visible ? refresh.width + 10 : 0))
            wrapMode: Text.Wrap
            text: root.page ? root.page.chipsQuiet : ""
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CopperLink {
            id: refresh
            objectName: "phrasebook-refresh"
            visible: root.page ? root.page.chipsRefresh : false
            text: "Refresh"
            size: 13
            onClicked: if (root.page) root.page.refresh()
        }
    }
    Text {
        objectName: "section-note"
        width: root.width
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        font: Kit.systemFont(12.5)
        color: Colours.ink2
        lineHeightMode: Text.FixedHeight
        lineHeight: 18.125
        text: root.noteText(root.page ? root.page.note : [])
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    function noteText(runs) {
        let out = ""
        for (const run of runs)
            out += run.emphasised ? "<b><font color=\"" + Colours.ink + "\">" + escaped(run.text) + "</font></b>" : escaped(run.text)
        return out
    }
}
