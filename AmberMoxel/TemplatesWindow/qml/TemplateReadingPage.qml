import QtQuick
import AmberMoxel.Kit
import "../../Sharing/qml"
import "../../MainView/qml"

// The page of one template the user reads (a learned or team pack's, or their own while the
// company turns them off), on paper: the list of the place it was opened from beside the
// template's reading, set in the page frame the editor shares: where it lives, its label, its
// trigger, when to use it and its text.
PaperPage {
    id: paper
    objectName: "template-page"
    property var view: null
    readonly property var page: view ? view.page : ({})
    radius: 20

    Item {
        width: paper.width
        height: paper.height

        TemplateListPane {
            id: list
            view: paper.view
            height: parent.height
            focus: true
        }

        TemplatePageLayout {
            id: reading
            objectName: "page-layout"
            anchors.left: list.right
            anchors.right: parent.right
            height: parent.height
            // The header: where it lives, "Read-only" for a pack's, and the page's actions.
            header: Item {
                id: pageTop
                objectName: "page-top"
                width: parent ? parent.width : 0
                height: Math.max(eyebrowRow.implicitHeight, actions.implicitHeight)
                Row {
                    id: eyebrowRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Row {
                        spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        CompanyMark { visible: paper.page.home === "team"; name: paper.page.company || ""; size: 14; anchors.verticalCenter: parent.verticalCenter }
                        Eyebrow {
                            objectName: "page-eyebrow"
                            anchors.verticalCenter: parent.verticalCenter
                            text: paper.page.eyebrow || ""
                            dot: paper.page.home === "yours" ? 0 : paper.page.home === "team" ? 2 : 1
                        }
                    }
                    Row {
                        objectName: "page-read-only"
                        visible: paper.page.home === "pack" || paper.page.home === "team"
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 4
                        spacing: 4
                        SymbolIcon { name: "lock"; pointSize: 11; color: Colours.ink3; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "Read-only"; font: Kit.systemFont(12); color: Colours.ink3; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    CopperLink {
                        id: shareLink
                        objectName: "page-share"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !paper.page.isNew && (paper.page.id || "") !== ""
                        text: "Share"
                        onClicked: sharePopup.openAt(paper.view.openShare(paper.page.id), shareLink)
                    }
                    BrandButton {
                        objectName: "copy-to-yours"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: paper.page.home !== "yours" && paper.view ? paper.view.copies(paper.page.id || "") : false
                        text: "Copy to Yours"
                        symbol: "doc.on.doc"
                        kind: 1
                        onClicked: paper.view.copyToYours(paper.page.id)
                    }
                }
            }
            // The facts: its shortcut, and its category or the pack it comes from, each text
            // centred on its x-height beside the chip.
            facts: Row {
                id: facts
                objectName: "page-facts"
                spacing: 6
                OpticalLabel { objectName: "fact-shortcut"; text: "Shortcut"; size: reading.factsSize; color: reading.factsColour; anchors.verticalCenter: parent.verticalCenter }
                TriggerChip {
                    anchors.verticalCenter: parent.verticalCenter
                    prefix: paper.view ? paper.view.prefix : ""
                    name: paper.page.trigger || ""
                    size: 1
                }
                OpticalLabel { text: "\u00B7"; size: reading.factsSize; color: Colours.ink4; anchors.verticalCenter: parent.verticalCenter }
                OpticalLabel {
                    objectName: "fact-home"
                    text: paper.page.home === "yours" ? "Category" : "From"
                    size: reading.factsSize
                    color: reading.factsColour
                    anchors.verticalCenter: parent.verticalCenter
                }
                OpticalLabel {
                    objectName: "page-from"
                    text: paper.page.home === "yours" ? (paper.page.category || "None") : (paper.page.homeName || "")
                    size: reading.factsSize
                    weight: Font.Medium
                    color: Colours.ink
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            title: Text {
                id: pageTitle
                objectName: "page-label"
                width: parent ? parent.width : 0
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: 39.6
                text: paper.page.isNew ? "New template" : (paper.page.label || "")
                font: Kit.tracked(Kit.serif(36, Font.Normal), -0.72)
                color: Colours.ink
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            when: Text {
                id: when
                objectName: "page-when"
                visible: text !== ""
                width: parent ? parent.width : 0
                height: visible ? implicitHeight : 0
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: 24.65
                text: paper.page.when || ""
                font: Kit.serif(17, Font.Normal, true)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            text: TemplateParagraphs {
                id: paragraphs
                objectName: "page-text"
                width: parent ? parent.width : 0
                paragraphs: paper.view ? paper.view.pageParagraphs(paper.page.text || "") : []
                spoken: paper.view ? paper.view.oneLine(paper.page.text || "") : ""
            }
                // The foot: the numbered blanks with what goes in each, and the try button.
            foot: Item {
                id: foot
                objectName: "page-foot"
                readonly property var info: paper.view && paper.page.id ? paper.view.foot(paper.page.id) : ({})
                readonly property var rows: info.blanks || []
                readonly property bool hasTry: (info.trigger || "") !== ""
                visible: hasTry || rows.length > 0
                width: parent ? parent.width : 0
                height: visible ? Math.max(blanksColumn.visible ? blanksColumn.implicitHeight : 0, tryColumn.visible ? tryColumn.implicitHeight : 0) + 20 : 0
                Column {
                    id: blanksColumn
                    objectName: "page-blanks"
                    visible: foot.rows.length > 0
                    y: 20
                    width: foot.hasTry ? parent.width - 262 - 28 : parent.width
                    spacing: 8
                    Flow {
                        width: parent.width
                        spacing: 10
                        Text {
                            text: "BLANKS"
                            font: Kit.tracked(Kit.systemFont(10.5, Font.DemiBold), 0.95)
                            color: Colours.ink3
                            Accessible.role: Accessible.Heading
                            Accessible.name: "Blanks"
                        }
                        Text { text: foot.info.note || ""; font: Kit.systemFont(12); color: Colours.ink4; textFormat: Text.PlainText }
                    }
                    Repeater {
                        model: foot.rows
                        Item {
                            required property var modelData
                            width: blanksColumn.width
                            height: Math.max(40, hintText.implicitHeight + 16)
                            Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
                            Row {
                                spacing: 14
                                anchors.verticalCenter: parent.verticalCenter
                                BlankChip {
                                    id: blankChip
                                    objectName: "blank-chip"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.name
                                    symbol: modelData.options ? "list.bullet" : ""
                                    style: 1
                                }
                                Text {
                                    id: hintText
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.max(80, blanksColumn.width - blankChip.width - 14)
                                    text: modelData.hint
                                    font: Kit.systemFont(12.5)
                                    color: Colours.inkNote
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                    }
                }
                Column {
                    id: tryColumn
                    visible: foot.hasTry
                    y: 20
                    x: parent.width - 262
                    width: 262
                    spacing: 10
                    BrandButton {
                        objectName: "try-template"
                        kind: 0
                        text: "Try " + (paper.view ? paper.view.prefix : "") + (foot.info.trigger || "")
                        onClicked: paper.view.tryTemplate(paper.page.id)
                        Accessible.description: foot.info.caption || ""
                    }
                    Text {
                        objectName: "try-caption"
                        width: parent.width
                        text: foot.info.caption || ""
                        font: Kit.systemFont(13)
                        color: Colours.ink2
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
    SharePopup { id: sharePopup }
}
