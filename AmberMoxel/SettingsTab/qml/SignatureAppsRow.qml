import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// Under a styled signature: which apps get it pasted with its bold and links (elsewhere it is
// typed as plain text); a click opens the form with a switch per app. `apps` is a
// SignatureAppsModel.
Item {
    id: row
    property QtObject apps: null
    readonly property string summary: apps ? apps.summary : ""
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: "Bold and links pasted in"
    Accessible.description: summary.length > 0 ? summary : "No apps"
    Accessible.onPressAction: form.open()

    Rectangle { anchors.fill: parent; radius: 8; color: Colours.inkTint(hand.hovered ? 0.035 : 0, Colours.look) }
    Column {
        id: column
        x: 14
        y: 8
        width: row.width - 28
        spacing: 3
        Item {
            width: parent.width
            height: 16.675
            Text { text: "Bold and links pasted in"; font: Kit.systemFont(11.5); color: Colours.ink2; textFormat: Text.PlainText }
            Text {
                anchors.right: parent.right
                opacity: hand.hovered ? 1 : 0
                text: "Choose apps"
                font: Kit.systemFont(11.5)
                color: Colours.copperText
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "signature-apps-summary"
            width: parent.width
            wrapMode: Text.Wrap
            text: row.summary.length > 0 ? row.summary : "No apps yet, so it\u2019s typed as plain text"
            font: Kit.systemFont(14)
            color: row.summary.length > 0 ? Colours.ink : hand.hovered ? Colours.ink2 : Colours.ink3
            textFormat: Text.PlainText
        }
    }
    Hand { id: hand }
    TapHandler { onTapped: form.open() }

    Controls.Popup {
        id: form
        objectName: "signature-apps-form"
        y: row.height + 6
        width: 320
        padding: 16
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        background: PaperSurface { cornerRadius: 10; fill: Colours.paper2; edge: Colours.hairlineAt(0.14, Colours.look) }
        contentItem: Column {
            spacing: 10
            Text { text: "Paste your signature with bold and links"; font: Kit.systemFont(13, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
            Text {
                width: 320 - 32
                wrapMode: Text.Wrap
                text: "In these apps Moxel pastes your signature, then puts back what you\u2019d copied, and tells clipboard apps to leave it out. Everywhere else it\u2019s typed as plain text, with each link\u2019s address after its words."
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            Text {
                visible: !row.apps || row.apps.apps.length === 0
                width: 320 - 32
                topPadding: 2
                wrapMode: Text.Wrap
                text: "Apps appear here once you\u2019ve used Moxel in them."
                font: Kit.systemFont(12.5)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            Flickable {
                visible: row.apps !== null && row.apps.apps.length > 0
                width: 320 - 32
                height: Math.min(260, lines.implicitHeight)
                contentHeight: lines.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: lines
                    width: parent.width
                    Repeater {
                        model: row.apps ? row.apps.apps : []
                        delegate: Item {
                            id: line
                            required property var modelData
                            required property int index
                            width: lines.width
                            height: 40
                            Rectangle { visible: line.index > 0; width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
                            AppIcon { x: 0; width: 22; height: 22; identifier: line.modelData.id; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                            Text {
                                x: 32
                                width: parent.width - 32 - 38 - 8
                                elide: Text.ElideRight
                                text: line.modelData.name
                                font: Kit.systemFont(13)
                                color: Colours.ink
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AppSwitch {
                                objectName: "styled-" + line.modelData.id
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                label: "Bold and links in " + line.modelData.name
                                checked: line.modelData.on
                                onToggled: on => { if (row.apps) row.apps.setStyled(line.modelData.id, on) }
                            }
                        }
                    }
                }
            }
        }
    }
}
