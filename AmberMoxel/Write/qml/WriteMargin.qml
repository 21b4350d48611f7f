import QtQuick
import QtQuick.Controls as Controls
import AmberMoxel.Kit

// The Write page's margin, top to bottom: whether suggestions are ready and which model answers,
// the running or failed action, what was noticed in the scratchpad, the accept keys, the
// favourite templates, and the links into the Templates tab. A copper rule runs down its
// leading edge; it keeps no state of its own.
Item {
    id: root
    property var pageModel: null
    readonly property var marks: pageModel ? pageModel.marks : null
    readonly property var notes: marks ? marks.notes : []
    Accessible.role: Accessible.Grouping
    Accessible.name: "Margin"

    Rectangle {
        width: 1
        height: root.height
        color: Colours.copperTint(0.28, Colours.look)
    }

    // The sections scroll when the margin is shorter than they are.
    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, links.y + links.height + 2)
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: sections
            x: 28
            y: 2
            width: root.width - 28
            spacing: 0

            // The status block, read as one element: the status line and the model line (the link
            // under them stays a control of its own).
            Column {
                objectName: "margin-status"
                topPadding: 22
                Accessible.role: Accessible.StaticText
                Accessible.name: modelLine.visible ? readinessLine.text + ", " + modelLine.text : readinessLine.text
                spacing: 3
                width: sections.width
                // A long line (a download that failed, and why) wraps whole beside the dot,
                // which stays centred on its first line.
                Row {
                    height: Math.max(18, readinessLine.y + readinessLine.height)
                    spacing: 7
                    Rectangle {
                        y: 9 - height / 2
                        width: 7; height: 7; radius: 3.5
                        color: root.pageModel ? Colours[root.pageModel.statusDot] : Colours.warning
                    }
                    Text {
                        id: readinessLine
                        objectName: "margin-readiness"
                        y: (18 - height / Math.max(1, lineCount)) / 2
                        width: Math.min(implicitWidth, sections.width - 14)
                        text: root.pageModel ? root.pageModel.readiness : ""
                        font: Kit.systemFont(12.5)
                        color: Colours.ink2
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
                // The model's name in semibold, then its latency once measured; the name gives way
                // (elided) to keep the line to one.
                Item {
                    id: modelLine
                    objectName: "margin-model"
                    readonly property string name: root.pageModel ? root.pageModel.modelName : ""
                    readonly property string latency: root.pageModel ? root.pageModel.latency : ""
                    readonly property string text: name + latency
                    visible: root.pageModel !== null && name !== ""
                    width: sections.width
                    height: 19
                    Accessible.ignored: true
                    Text {
                        id: modelName
                        objectName: "margin-model-name"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(0, modelLine.width - modelLatency.implicitWidth))
                        text: modelLine.name
                        font: Kit.systemFont(13, Font.DemiBold)
                        color: Colours.ink
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    Text {
                        id: modelLatency
                        objectName: "margin-model-latency"
                        x: Math.min(modelName.width, modelName.contentWidth)
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelLine.latency
                        font: Kit.systemFont(13)
                        color: Colours.ink3
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
                Item {
                    visible: root.pageModel !== null && root.pageModel.statusLink !== ""
                    width: link.implicitWidth
                    height: link.implicitHeight + 6
                    MarginLink {
                        id: link
                        objectName: title === "Choose a model" ? "choose-model" : "margin-status-link"
                        y: 6
                        title: root.pageModel ? root.pageModel.statusLink : ""
                        onClicked: root.pageModel.followStatusLink()
                    }
                }
            }

            // The running or failed action.
            Item {
                width: sections.width
                height: noticeRow.implicitHeight + 14
                visible: root.pageModel !== null && root.pageModel.notice !== ""
                Row {
                    id: noticeRow
                    objectName: "margin-notice"
                    y: 14
                    spacing: 7
                    Accessible.role: Accessible.StaticText
                    Accessible.name: noticeText.text
                    // A running action turns a small spinner; one that failed shows the warning.
                    Item {
                        objectName: "margin-notice-spinner"
                        visible: root.pageModel !== null && root.pageModel.noticeBusy
                        width: 12
                        height: 12
                        Controls.BusyIndicator {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            padding: 0
                            running: parent.visible
                        }
                    }
                    SymbolIcon {
                        objectName: "margin-notice-warning"
                        visible: root.pageModel !== null && !root.pageModel.noticeBusy
                        name: "exclamationmark.triangle"
                        pointSize: 11
                        color: Colours.warning
                    }
                    Text {
                        id: noticeText
                        width: sections.width - 18
                        text: root.pageModel ? root.pageModel.notice : ""
                        wrapMode: Text.Wrap
                        font: Kit.systemFont(12.5)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
            }

            // What the scratchpad noticed.
            Column {
                objectName: "margin-noticed"
                visible: root.notes.length > 0
                x: -9
                topPadding: 30
                spacing: 4
                width: sections.width + 9
                Accessible.role: Accessible.Grouping
                Accessible.name: "Moxel noticed"
                Item {
                    width: noticedLabel.implicitWidth + 9
                    height: 19
                    MarginLabel {
                        id: noticedLabel
                        objectName: "noticed-label"
                        x: 9
                        text: "Moxel noticed \u00B7 " + root.notes.length
                    }
                }
                Repeater {
                    model: root.notes.slice(0, 4)
                    MarginMarkNote {
                        required property var modelData
                        width: sections.width + 9
                        marks: root.marks
                        note: modelData
                    }
                }
                Text {
                    objectName: "noticed-more"
                    visible: root.notes.length >= 5
                    leftPadding: 9
                    text: "and " + (root.notes.length - 4) + " more in the writing"
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
            }

            // The keys.
            Column {
                objectName: "margin-keys"
                topPadding: 30
                spacing: 10
                MarginLabel { text: "Keys" }
                Repeater {
                    model: root.pageModel ? [
                        { keys: root.pageModel.wordKey, words: "next word" },
                        { keys: root.pageModel.allKey, words: "all of it" },
                        { keys: root.pageModel.selectionKey, words: "on a selection" },
                        { keys: "esc", words: "not now" }
                    ].filter(function (row) { return row.keys !== "" }) : []
                    Row {
                        required property var modelData
                        spacing: 10
                        Accessible.role: Accessible.StaticText
                        Accessible.name: Kit.keyWords(modelData.keys, true) + ", " + modelData.words
                        KeyCombo {
                            anchors.verticalCenter: parent.verticalCenter
                            label: parent.modelData.keys
                            spacing: 5
                            capHeight: 22
                            Accessible.ignored: true
                        }
                        // The words' x-height middle on the caps' middle, not their box's.
                        OpticalLabel {
                            objectName: "margin-key-words"
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.modelData.words
                            size: 12.5
                            color: Colours.ink2
                            Accessible.ignored: true
                        }
                    }
                }
            }

            // The favourite templates.
            Column {
                objectName: "margin-templates"
                visible: root.pageModel !== null && root.pageModel.favourites.length > 0
                topPadding: 30
                spacing: 10
                MarginLabel { text: "Templates" }
                // Word by word, so that a narrow margin breaks the line between words.
                Flow {
                    objectName: "margin-templates-how"
                    width: sections.width
                    spacing: 5
                    Accessible.role: Accessible.StaticText
                    // The prefix read as its chip reads it ("semicolon"), without the chip's "Shortcut".
                    Accessible.name: "Type " + Kit.prefixSpoken(root.pageModel ? root.pageModel.templatePrefix : "")
                                     + " and a name, anywhere"
                    Text { height: howChip.height; verticalAlignment: Text.AlignVCenter; text: "Type"; font: Kit.systemFont(12.5); color: Colours.ink2; Accessible.ignored: true }
                    TriggerChip {
                        id: howChip
                        prefix: root.pageModel ? root.pageModel.templatePrefix : ""
                        name: ""
                        size: 1
                        Accessible.ignored: true
                    }
                    Repeater {
                        model: ["and", "a", "name,", "anywhere:"]
                        Text {
                            required property string modelData
                            height: howChip.height
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            font: Kit.systemFont(12.5)
                            color: Colours.ink2
                            Accessible.ignored: true
                        }
                    }
                }
                Repeater {
                    model: root.pageModel ? root.pageModel.favourites : []
                    Row {
                        required property var modelData
                        spacing: 9
                        Accessible.role: Accessible.StaticText
                        Accessible.name: Kit.triggerSpoken(root.pageModel ? root.pageModel.templatePrefix : "", modelData.trigger)
                                         + ", " + modelData.label
                        TriggerChip {
                            anchors.verticalCenter: parent.verticalCenter
                            prefix: root.pageModel ? root.pageModel.templatePrefix : ""
                            name: parent.modelData.trigger
                            size: 1
                            Accessible.ignored: true
                        }
                        // On its x-height middle like the key rows' words; a long label elides.
                        OpticalLabel {
                            id: favouriteLabel
                            objectName: "margin-template-label"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, sections.width - 90)
                            text: parent.modelData.label
                            size: 13
                            color: Colours.ink
                            label.x: 0
                            label.width: favouriteLabel.width
                            label.elide: Text.ElideRight
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        // The links, at the margin's foot.
        Column {
            id: links
            objectName: "margin-links"
            x: 28
            // At the foot, at least 24 points below the sections.
            y: Math.max(sections.y + sections.height + 24, flick.height - height - 2)
            spacing: 8
            MarginLink {
                objectName: "all-templates"
                title: "All your templates"
                onClicked: if (root.pageModel) root.pageModel.allTemplates()
            }
            MarginLink {
                objectName: "share-template"
                visible: root.pageModel !== null && root.pageModel.sharingTitle !== ""
                title: root.pageModel ? root.pageModel.sharingTitle : ""
                onClicked: root.pageModel.share()
            }
        }
    }
}
