import QtQuick
import AmberMoxel.Kit

// The export for phones: a header, the steps (the lead, export the file, copy it from this
// computer to a Mac on the phone's Apple account and into its Text Replacements, type a trigger
// on the phone), what goes and what stays, and the export
// button; once saved, the file's row in place of the first step and the button that shows it in
// its folder. `phoneExport` is the PhoneExportModel.
Column {
    id: root
    property var phoneExport: null
    readonly property bool saved: phoneExport ? phoneExport.saved : false
    objectName: "phoneExport"
    width: 384
    spacing: 0

    function esc(s) { return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
    // A trigger in words: the prefix heavy in copper, the name medium in ink2, both monospaced.
    function triggerText(name) {
        var prefix = phoneExport ? phoneExport.prefix : ""
        return "<span style=\"font-family:'" + Kit.monoFont(12).family + "'\"><b><font color=\"" + Colours.copperText + "\">"
               + esc(prefix) + "</font></b><font color=\"" + Colours.ink2 + "\">" + esc(name) + "</font></span>"
    }
    function piecesText(pieces, plainColour) {
        var out = ""
        for (var i = 0; i < pieces.length; ++i)
            out += pieces[i].trigger ? triggerText(pieces[i].text)
                                     : "<font color=\"" + plainColour + "\">" + esc(pieces[i].text) + "</font>"
        return out
    }

    component Section: Item {
        default property alias content: body.data
        width: root.width
        height: body.implicitHeight + 15 + 14
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.08, Colours.look) }
        Column { id: body; x: 18; y: 15; width: parent.width - 36; spacing: 0 }
    }
    component Number: Rectangle {
        property int value: 1
        width: 20; height: 20; radius: 10
        color: Colours.copperTint(0.12, Colours.look)
        Text { anchors.centerIn: parent; text: parent.value; font: Kit.systemFont(11, Font.Bold); color: Colours.copperText }
    }
    component Step: Row {
        property int number: 1
        property string sentence
        width: parent ? parent.width : 0
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: number + ". " + sentence
        Number { value: parent.number; Accessible.ignored: true }
        Text {
            y: 1
            width: parent.width - 30
            text: parent.sentence
            wrapMode: Text.Wrap
            font: Kit.systemFont(12.5)
            lineHeightMode: Text.FixedHeight
            lineHeight: 17.5
            color: Colours.inkNote
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }

    // Header.
    Item {
        width: root.width
        height: 16 + 20 + 14
        Row {
            x: 18; y: 16
            spacing: 9
            SymbolIcon { name: "iphone"; pointSize: 13; weight: Font.Medium; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
            Text {
                objectName: "phoneExportTitle"
                text: "iPhone and iPad"
                font: Kit.systemFont(14, Font.DemiBold)
                color: Colours.ink
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    // Steps.
    Section {
        Text {
            objectName: "phoneExportLead"
            visible: !root.saved
            width: parent.width
            text: root.phoneExport ? root.phoneExport.lead : ""
            wrapMode: Text.Wrap
            font: Kit.systemFont(13)
            lineHeightMode: Text.FixedHeight
            lineHeight: 19.5
            color: Colours.inkBody
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 12; visible: !root.saved && steps.visible }
        Column {
            id: steps
            objectName: "phoneExportSteps"
            visible: root.saved || (root.phoneExport !== null && root.phoneExport.entries > 0)
            width: parent.width
            spacing: 8
            Step { visible: !root.saved; number: 1; sentence: "Export them as a file" }
            Item {
                objectName: "phoneExportFile"
                visible: root.saved
                width: parent.width
                height: Math.max(34, fileRow.implicitHeight)
                Accessible.role: Accessible.StaticText
                Accessible.name: (root.phoneExport ? root.phoneExport.fileName + ". " + root.phoneExport.savedLine : "")
                Row {
                    id: fileRow
                    spacing: 10
                    anchors.verticalCenter: parent.verticalCenter
                    SymbolIcon { name: "doc.text"; pointSize: 22; color: Colours.ink3; width: 30; height: 30; Accessible.ignored: true }
                    Column {
                        spacing: 1
                        width: steps.width - 40
                        Text {
                            width: parent.width
                            text: root.phoneExport ? root.phoneExport.fileName : ""
                            font: Kit.systemFont(13, Font.Medium)
                            color: Colours.ink
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            width: parent.width
                            text: root.phoneExport ? root.phoneExport.savedLine : ""
                            font: Kit.systemFont(12)
                            color: Colours.ink3
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            textFormat: Text.PlainText
                        }
                    }
                }
                // The row drags out as the file.
                Drag.active: fileDrag.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: ({ "text/uri-list": root.phoneExport ? "file://" + encodeURI(root.phoneExport.savedPath) + "\r\n" : "" })
                DragHandler { id: fileDrag; target: null }
                HoverHandler { id: fileHover }
                ToolTipText { shown: fileHover.hovered; text: root.phoneExport ? root.phoneExport.dragTip : "" }
            }
            Step { number: 2; sentence: root.phoneExport ? root.phoneExport.copyStep : "" }
            Row {
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: "3. On your iPhone, type " + (root.phoneExport ? root.phoneExport.prefix + root.phoneExport.example : "") + " and a space"
                Number { value: 3; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                Text { text: "On your iPhone, type"; font: Kit.systemFont(12.5); color: Colours.inkNote; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                TriggerChip {
                    objectName: "phoneExportExample"
                    size: 1
                    prefix: root.phoneExport ? root.phoneExport.prefix : ""
                    name: root.phoneExport ? root.phoneExport.example : ""
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Text { text: "and a space"; font: Kit.systemFont(12.5); color: Colours.inkNote; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
            }
        }
    }

    // What goes and what stays.
    Section {
        objectName: "phoneExportWhatGoes"
        visible: !root.saved && root.phoneExport !== null
                 && (root.phoneExport.notes.length > 0 || root.phoneExport.leftOutTitle.length > 0)
        Eyebrow { visible: root.phoneExport && root.phoneExport.notes.length > 0; text: "Worth knowing"; dot: 0; height: 15.95 }
        Item { width: 1; height: 6; visible: root.phoneExport && root.phoneExport.notes.length > 0 }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: root.phoneExport ? root.phoneExport.notes : []
                Text {
                    required property var modelData
                    width: parent.width
                    text: root.piecesText(modelData, Colours.inkNote)
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    font: Kit.systemFont(12.5)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 17.5
                }
            }
        }
        Item { width: 1; height: 14; visible: root.phoneExport && root.phoneExport.notes.length > 0 && root.phoneExport.leftOutTitle.length > 0 }
        Eyebrow {
            objectName: "phoneExportLeftOut"
            visible: root.phoneExport && root.phoneExport.leftOutTitle.length > 0
            text: root.phoneExport ? root.phoneExport.leftOutTitle : ""
            dot: 1
            height: 15.95
        }
        Item { width: 1; height: 6; visible: root.phoneExport && root.phoneExport.leftOutTitle.length > 0 }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: root.phoneExport ? root.phoneExport.groups : []
                TextEdit {
                    required property var modelData
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    text: "<font color=\"" + Colours.inkNote + "\">" + root.esc(modelData.head).replace(/  $/, "&nbsp;&nbsp;") + "</font>"
                          + root.piecesText(modelData.triggers, Colours.ink3)
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.Wrap
                    font: Kit.systemFont(12.5)
                }
            }
        }
    }

    // Buttons.
    Section {
        Item {
            width: parent.width
            height: exportButton.implicitHeight
            visible: !root.saved
            BrandButton {
                id: exportButton
                objectName: "phoneExportSave"
                width: parent.width
                kind: 0
                text: root.phoneExport ? root.phoneExport.exportTitle : ""
                enabled: root.phoneExport !== null && root.phoneExport.entries > 0
                onClicked: root.phoneExport.save()
                HoverHandler { id: saveHover }
                ToolTipText { shown: saveHover.hovered; text: "Saves them as a file of text replacements, for a Mac\u2019s System Settings" }
            }
        }
        BrandButton {
            objectName: "phoneExportShow"
            visible: root.saved
            width: parent.width
            kind: 0
            text: "Show in Folder"
            onClicked: root.phoneExport.showInFolder()
        }
    }
}
