import QtQuick
import AmberMoxel.Kit

// The form of the apps that get the signature styled: what styled pasting does, then every app
// met, turned off or worked in with its switch (at most 260 points, then it scrolls).
Column {
    id: form
    property QtObject apps: null
    spacing: 10
    Text {
        objectName: "signature-apps-heading"
        width: 320 - 32
        wrapMode: Text.Wrap  // within the form's padding, whatever the font's width
        text: "Paste your signature with bold and links"
        font: Kit.systemFont(13, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
    }
    Text {
        width: 320 - 32
        wrapMode: Text.Wrap
        text: "In these apps Moxel pastes your signature, then puts back what you\u2019d copied, and tells clipboard apps to leave it out. Everywhere else it\u2019s typed as plain text, with each link\u2019s address after its words."
        font: Kit.systemFont(12.5)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
    Text {
        visible: !form.apps || form.apps.apps.length === 0
        width: 320 - 32
        topPadding: 2
        wrapMode: Text.Wrap
        text: "Apps appear here once you\u2019ve used Moxel in them."
        font: Kit.systemFont(12.5)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    Flickable {
        visible: form.apps !== null && form.apps.apps.length > 0
        width: 320 - 32
        height: Math.min(260, lines.implicitHeight)
        contentHeight: lines.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: lines
            width: parent.width
            Repeater {
                model: form.apps ? form.apps.apps : []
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
                        onToggled: on => { if (form.apps) form.apps.setStyled(line.modelData.id, on) }
                    }
                }
            }
        }
    }
}
