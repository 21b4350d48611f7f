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
    // The page's template; once the page closes, the one it showed, while it fades out.
    readonly property var page: view && view.pageOpen ? view.page : shown
    property var shown: ({})
    onPageChanged: if (view && view.pageOpen) shown = page
    Component.onCompleted: if (view && view.pageOpen) shown = page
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
                readonly property real rowHeight: Math.max(eyebrowRow.implicitHeight, actions.implicitHeight)
                height: rowHeight + (companyLine.visible ? companyLine.implicitHeight + 6 : 0)
                Row {
                    id: eyebrowRow
                    y: (pageTop.rowHeight - height) / 2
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
                    y: (pageTop.rowHeight - height) / 2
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
                // One of the user's own templates under a policy against them: why it is only read.
                Text {
                    id: companyLine
                    objectName: "page-company-note"
                    visible: paper.page.home === "yours" && paper.view !== null && !paper.view.writes && text !== ""
                    y: pageTop.rowHeight + 6
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: paper.view ? paper.view.companyNote : ""
                    font: Kit.systemFont(13)
                    color: Colours.ink2
                    textFormat: Text.PlainText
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
            foot: TemplatePageFoot {
                id: foot
                objectName: "page-foot"
                readonly property var info: paper.view && paper.page.id ? paper.view.foot(paper.page.id) : ({})
                width: parent ? parent.width : 0
                rows: info.blanks || []
                note: info.note || ""
                prefix: paper.view ? paper.view.prefix : ""
                trigger: info.trigger || ""
                caption: info.caption || ""
                onTried: paper.view.tryTemplate(paper.page.id)
            }
        }
    }
    SharePopup { id: sharePopup }
}
