import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// One extension of the overview on paper: its name (opens its page), whether Moxel knows it or a
// Teach button, what it offers (its slash command with "Try in Write", or the selection menu's
// shortcut) and its one-line summary. A click anywhere else opens its page as well.
Item {
    id: root
    property var card: ({})
    property QtObject pageModel: null
    property bool installing: false
    readonly property bool listed: card.listed === true
    implicitHeight: column.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: card.name || ""

    PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edgeAt(0.07, Colours.look); shadowY: 8; shadowBlur: 22; shadowAlpha: 0.07 }
    // Its buttons' own taps reach this handler too: those do only what the button says.
    TapHandler {
        onTapped: eventPoint => {
            const onButton = [stateSlot, tryLink].some(b => b.visible && b.contains(b.mapFromItem(root, eventPoint.position)))
            if (!onButton && root.pageModel) root.pageModel.openExtension(root.card.id)
        }
    }
    Hand { }

    Column {
        id: column
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(26, stateSlot.height)
            Text {
                id: name
                objectName: "cardName"
                width: parent.width - stateSlot.width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.name || ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.description: "Opens its page"
                Accessible.onPressAction: if (root.pageModel) root.pageModel.openExtension(root.card.id)
            }
            Row {
                id: stateSlot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                KnowsBadge {
                    objectName: "knows"
                    visible: root.card.state === "added"
                    title: "Knows this"
                }
                LearningLabel {
                    objectName: "learning"
                    visible: root.card.state !== "added" && root.installing
                    small: true
                }
                TeachButton {
                    objectName: "teach"
                    visible: root.card.state !== "added" && !root.installing && (root.card.state === "off" || root.listed)
                    small: true
                    text: "Teach"
                    Accessible.name: "Teach " + (root.card.name || "")
                    onClicked: if (root.pageModel) root.pageModel.add(root.card.id)
                }
            }
        }

        Item {
            objectName: "useRow"
            width: parent.width
            visible: root.card.use === "command" || root.card.use === "actions"
            height: visible ? Math.max(trigger.visible ? trigger.height : 0, combo.visible ? combo.height : 0) : 0
            TriggerChip {
                id: trigger
                visible: root.card.use === "command"
                prefix: root.card.command === "/" ? "//" : "/"
                name: root.card.command === "/" ? "" : (root.card.command || "")
                size: 1
            }
            // "Try in Write ↗": types the card's example into the scratchpad.
            Item {
                id: tryLink
                objectName: "tryInWrite"
                readonly property string text: "Try in Write"
                readonly property string tooltip: "Opens Write with an example of " + (root.card.command || "") + " typed, ready to run"
                signal clicked()
                visible: root.card.use === "command" && root.card.state === "added"
                anchors.right: parent.right
                anchors.verticalCenter: trigger.verticalCenter
                implicitWidth: tryRow.implicitWidth
                implicitHeight: tryRow.implicitHeight
                width: implicitWidth
                height: implicitHeight
                opacity: tryTap.pressed ? 0.7 : 1
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.description: tooltip
                Accessible.onPressAction: clicked()
                Keys.onSpacePressed: clicked()
                Keys.onReturnPressed: clicked()
                onClicked: if (root.pageModel) root.pageModel.tryInWrite(root.card.id, root.card.command)
                Row {
                    id: tryRow
                    spacing: 3
                    Text {
                        objectName: "tryInWriteTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tryLink.text
                        font: Kit.systemFont(11.5, Font.DemiBold)
                        color: Colours.copperText
                        textFormat: Text.PlainText
                    }
                    SymbolIcon {
                        objectName: "tryInWriteIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.right"
                        pointSize: 11.5
                        weight: Font.DemiBold
                        color: Colours.copperText
                    }
                }
                KeyboardRing { visible: tryLink.activeFocus; cornerRadius: 4 }
                Hand { }
                TapHandler { id: tryTap; onTapped: tryLink.clicked() }
                HoverHandler { id: tryHover }
                ToolTipText { shown: tryHover.hovered; text: tryLink.tooltip }
            }
            KeyCombo {
                id: combo
                visible: root.card.use === "actions"
                label: root.pageModel ? root.pageModel.selectionShortcut : ""
                capHeight: 22
            }
        }

        Text {
            objectName: "cardSummary"
            width: parent.width
            text: root.card.summary || ""
            font: Kit.systemFont(12)
            color: Colours.ink2
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 17.4
            textFormat: Text.PlainText
        }
    }
}
