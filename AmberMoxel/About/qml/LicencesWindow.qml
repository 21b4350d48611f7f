import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Window
import AmberMoxel.Kit

// The legal notices: the four shipped documents in a sidebar, the chosen one on a paper page.
// Reads `licences`; closing only hides the window.
Window {
    id: root
    objectName: "licences-window"
    title: "Licences"
    width: 860
    height: 620
    minimumWidth: 700
    minimumHeight: 480
    color: Colours.desk

    DeskBackground { anchors.fill: parent }
    ClosesByKeys { }

    Row {
        objectName: "licences-row"
        anchors.fill: parent
        anchors.topMargin: 44
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 16

        FrostedSidebar {
            objectName: "licences-sidebar"
            width: 268
            height: parent.height

            Column {
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 4

                Text {
                    text: "Licences"
                    leftPadding: 8
                    bottomPadding: 6
                    font: Kit.systemFont(11, 600)
                    color: Colours.copper
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: licences ? licences.documents : []
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        readonly property bool chosen: licences && licences.document === modelData.id
                        objectName: "licence-row-" + modelData.id
                        width: parent ? parent.width : 0
                        height: 32
                        radius: 8
                        color: chosen ? Colours.inkTint(0.08, Colours.look) : "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Accessible.selected: chosen
                        Accessible.onPressAction: licences.choose(modelData.id)

                        SymbolIcon {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.symbol
                            pointSize: 13
                            color: row.chosen ? Colours.copper : Colours.ink2
                        }
                        Text {
                            x: 36
                            width: parent.width - 44
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.title
                            elide: Text.ElideRight
                            font: Kit.systemFont(13, row.chosen ? 600 : 400)
                            color: Colours.ink
                        }
                        TapHandler { onTapped: licences.choose(row.modelData.id) }
                        Hand { }
                    }
                }
            }
            WebLink {
                objectName: "licences-terms"
                x: 18
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14
                title: "Amber Moxel\u2019s terms"
                url: licences ? licences.termsAddress : ""
            }
        }

        PaperPage {
            objectName: "licences-page"
            width: parent.width - 268 - 16
            height: parent.height
            radius: 20

            Flickable {
                id: scroll
                objectName: "licences-scroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: page.implicitHeight + 56
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Controls.ScrollBar.vertical: Controls.ScrollBar { objectName: "licences-scroll-bar" }

                Column {
                    id: page
                    objectName: "licence-document"
                    x: 32
                    y: 28
                    width: scroll.width - 64
                    spacing: 12

                    Column {
                        width: parent.width
                        spacing: 6
                        bottomPadding: 6
                        TextEdit {
                            objectName: "licence-title"
                            width: parent.width
                            text: licences ? licences.title : ""
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font: Kit.tracked(Kit.serif(28), -0.42)
                            color: Colours.ink
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        TextEdit {
                            objectName: "licence-summary"
                            width: parent.width
                            text: licences ? licences.summary : ""
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font: Kit.systemFont(13.5)
                            color: Colours.inkNote
                        }
                    }
                    Repeater {
                        model: licences ? licences.blocks : []
                        delegate: LicenceBlock {
                            required property var modelData
                            width: page.width
                            block: modelData
                        }
                    }
                    Text {
                        objectName: "licence-missing"
                        visible: !!licences && licences.missing
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "A copy of Amber Moxel run from its source has no copy of this file. The app you download has it."
                        font: Kit.systemFont(13)
                        color: Colours.ink3
                    }
                }
            }
        }
    }

    // A new document starts at the top.
    Connections {
        target: licences
        function onDocumentChanged() { scroll.contentY = 0 }
    }
    onClosing: function (close) {
        close.accepted = false
        root.hide()
    }
}
