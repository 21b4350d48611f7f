import QtQuick
import AmberMoxel.Kit

// A small search box for a page's header: a magnifying glass, the field with its prompt and,
// while it holds text, a round "Clear search" button. It only edits `text`; the page filters by
// it. With `unavailable` set the box can't be used and shows that sentence when hovered.
Item {
    id: root
    property alias text: input.text
    property string prompt
    property string unavailable
    property real boxWidth: 240
    implicitWidth: boxWidth
    implicitHeight: 32
    Accessible.role: Accessible.Grouping
    Accessible.name: prompt
    Accessible.description: unavailable

    Item {
        id: box
        anchors.fill: parent
        enabled: root.unavailable.length === 0
        opacity: enabled ? 1 : 0.5
        PaperSurface { cornerRadius: 10; fill: Colours.control; edge: Colours.hairlineAt(0.1, Colours.look) }
        TextBox {
            anchors.fill: parent
            Row {
                x: 11
                width: root.width - 22
                height: root.height
                spacing: 8
                SymbolIcon {
                    id: glass
                    name: "magnifyingglass"
                    pointSize: 12.5
                    weight: Font.Medium
                    color: Colours.ink3
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                TextInput {
                    id: input
                    objectName: "input"
                    width: parent.width - glass.width - 8 - (clear.visible ? clear.width + 8 : 0)
                    height: root.height
                    verticalAlignment: TextInput.AlignVCenter
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    selectionColor: Colours.copperTint(0.3, Colours.look)
                    selectedTextColor: Colours.ink
                    clip: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: root.prompt
                    Text {
                        objectName: "prompt"
                        visible: input.text.length === 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.prompt
                        font: input.font
                        color: Colours.ink4
                        textFormat: Text.PlainText
                    }
                }
                Item {
                    id: clear
                    objectName: "clear"
                    visible: input.text.length > 0
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Button
                    Accessible.name: "Clear search"
                    Accessible.onPressAction: clear.clicked()
                    signal clicked()
                    onClicked: input.text = ""
                    Rectangle { anchors.fill: parent; radius: 10; color: Colours.inkTint(0.08, Colours.look) }
                    SymbolIcon { anchors.centerIn: parent; name: "xmark"; pointSize: 9; weight: Font.Bold; color: Colours.ink3 }
                    Hand { }
                    TapHandler { onTapped: clear.clicked() }
                }
            }
        }
    }
    // The help tag of an unavailable box: its own hover, as the box itself takes no events then.
    HoverHandler { id: hover; enabled: root.unavailable.length > 0 }
    ToolTipText { objectName: "unavailable-tag"; shown: hover.hovered; text: root.unavailable }
}
