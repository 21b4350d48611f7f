import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The import's report: what came in and where, the triggers renamed, the snippets not imported
// and what is worth knowing (60 lines a section at most). "Done" (also Return, and Escape) lets
// it go. The tab beneath takes no pointer while it is up (TemplatesTab.qml).
Controls.Popup {
    id: sheet
    objectName: "import-report"
    property var view: null
    readonly property var report: view ? view.importReport : ({})
    modal: true
    focus: true
    visible: report.shown === true
    closePolicy: Controls.Popup.CloseOnEscape
    onClosed: if (view && report.shown === true) view.doneImport()
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 48
    width: 520
    padding: 24
    background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 12; shadowBlur: 32; shadowAlpha: 0.18 }

    Column {
        width: sheet.availableWidth
        spacing: 14
        focus: true
        Keys.onReturnPressed: sheet.close()
        Keys.onEnterPressed: sheet.close()
        Text {
            objectName: "import-report-title"
            width: parent.width
            text: sheet.report.title || ""
            font: Kit.systemFont(20, Font.Bold)
            color: Colours.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "import-report-summary"
            width: parent.width
            text: sheet.report.summary || ""
            font: Kit.systemFont(13.5)
            color: Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Flickable {
            id: lines
            width: parent.width
            height: Math.min(320, sections.implicitHeight)
            contentHeight: sections.implicitHeight
            clip: true
            visible: (sheet.report.sections || []).length > 0
            Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AlwaysOn; visible: lines.contentHeight > lines.height }
            Column {
                id: sections
                width: lines.width - 12
                spacing: 12
                Repeater {
                    model: sheet.report.sections || []
                    Column {
                        required property var modelData
                        width: sections.width
                        spacing: 4
                        Text { text: modelData.title; font: Kit.systemFont(13, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text }
                        Repeater {
                            model: modelData.lines
                            TextEdit {
                                required property string modelData
                                width: sections.width
                                readOnly: true
                                selectByMouse: true
                                text: modelData
                                font: Kit.systemFont(12.5)
                                color: Colours.ink3
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                Accessible.name: text
                            }
                        }
                        Text {
                            visible: text !== ""
                            text: modelData.more
                            font: Kit.systemFont(12.5)
                            color: Colours.ink4
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: done.implicitHeight
            BrandButton {
                id: done
                objectName: "import-report-done"
                anchors.right: parent.right
                text: "Done"
                kind: 0
                onClicked: sheet.close()
            }
        }
    }
}
