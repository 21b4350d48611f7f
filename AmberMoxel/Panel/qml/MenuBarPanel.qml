import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The panel under the status icon: whether suggestions work and their switch, what stands in the
// way, the template finder and the foot (Scratchpad, Settings, Quit). 344 points wide; it closes
// when another window takes the focus.
Window {
    id: root
    objectName: "menu-bar-panel"
    property QtObject panel: null
    readonly property QtObject list: panel ? panel.templates : null
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 344
    // While the finder filters, the panel keeps the height it had unfiltered (it may grow, never
    // shrink): the rows thin out above the foot, and nothing jumps under the pointer.
    readonly property bool filtering: list !== null && list.query !== ""
    property real heldHeight: 0
    height: filtering ? Math.max(stack.implicitHeight + foot.height, heldHeight) : stack.implicitHeight + foot.height
    color: Appearance.opaque ? Colours.raisedSolid : Colours.raised
    title: "Amber Moxel"

    function focusFinder() { finder.forceActiveFocus() }

    Shortcut { sequence: "Ctrl+,"; onActivated: if (root.panel) root.panel.openSettings() }
    Shortcut { sequence: "Ctrl+Q"; onActivated: if (root.panel) root.panel.quit() }

    Item {
        id: settle
        objectName: "panel-settle"
        width: root.width
        height: root.height
        opacity: settled ? 1 : 0
        // The window is kept between openings and its content made afresh: each new content
        // settles in from 97 % and transparent, at once under Reduce Motion or when it is not
        // to settle.
        property bool settled: true
        property bool moving: false
        function settleIn() {
            moving = false
            settled = !(root.panel && root.panel.settlesIn) || Appearance.reduceMotion
            moving = !Appearance.reduceMotion
            settled = true
        }
        Connections {
            target: root
            function onPanelChanged() { if (root.panel) settle.settleIn() }
        }
        Component.onCompleted: settleIn()
        Behavior on opacity { enabled: settle.moving; MotionAnimation { motion: Motion.Panel } }

        // The content grows from 97 % hanging from its top; the foot keeps to the panel's lower
        // edge and only fades in.
        Item {
            id: grows
            objectName: "panel-grows"
            width: root.width
            height: stack.implicitHeight
            scale: settle.settled ? 1 : 0.97
            transformOrigin: Item.Top
            Behavior on scale { enabled: settle.moving; MotionAnimation { motion: Motion.Panel } }

            Column {
                id: stack
                width: root.width
                onImplicitHeightChanged: if (!root.filtering) root.heldHeight = implicitHeight + foot.height

                // Head.
                Item {
                    width: stack.width
                    height: head.implicitHeight + 22
                    Row {
                        id: head
                        x: 14
                        y: 12
                        spacing: 10
                        AppMoxel {
                            moxel: root.panel ? root.panel.moxel : null
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            spacing: 1
                            width: stack.width - 28 - 48 - 52
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "Amber Moxel, " + status.text
                            Text {
                                text: "Amber Moxel"
                                font: Kit.systemFont(14, Font.DemiBold)
                                color: Colours.ink
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                            }
                            // The status wraps rather than lose its end (a failed download names the
                            // model and why); the dot stays by its first line.
                            Row {
                                spacing: 6
                                FontMetrics { id: statusMetrics; font: status.font }
                                Rectangle {
                                    objectName: "status-dot"
                                    width: 7; height: 7; radius: 3.5
                                    y: Math.max(0, (statusMetrics.height - height) / 2)
                                    color: !root.panel ? Colours.ink4
                                           : root.panel.tone === "ready" ? Colours.successDot
                                           : root.panel.tone === "working" ? Colours.copper
                                           : root.panel.tone === "warning" ? Colours.warning : Colours.ink4
                                }
                                Text {
                                    id: status
                                    objectName: "panel-status"
                                    width: stack.width - 28 - 48 - 52 - 13
                                    text: root.panel ? root.panel.statusText : ""
                                    font: Kit.systemFont(13)
                                    color: Colours.ink2
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                    Accessible.ignored: true
                                }
                            }
                        }
                        AppSwitch {
                            id: toggle
                            identifier: "panel-suggestions"
                            label: "Suggestions"
                            anchors.verticalCenter: parent.verticalCenter
                            checked: root.panel ? root.panel.suggestionsOn : false
                            enabled: root.panel ? root.panel.switchEnabled : false
                            onToggled: (on) => { if (root.panel) root.panel.setSuggestions(on) }
                            HoverHandler { id: switchHover }
                            ToolTipText { shown: switchHover.hovered; text: root.panel ? root.panel.switchTip : "" }
                        }
                    }
                }

                // What stands in the way.
                Column {
                    x: 6
                    width: stack.width - 12
                    bottomPadding: 4
                    Repeater {
                        model: root.panel ? root.panel.rows : []
                        PanelRow {
                            required property var modelData
                            width: parent.width
                            title: modelData.title
                            trailing: modelData.trailing
                            attention: modelData.attention
                            onActivated: root.panel.activateRow(modelData.action)
                        }
                    }
                }

                Rectangle { x: 12; width: stack.width - 24; height: 1; color: Colours.hairlineAt(0.12, Colours.look); Accessible.ignored: true }

                // The template finder.
                Column {
                    id: finderSection
                    x: 10
                    topPadding: 10
                    bottomPadding: 6
                    width: stack.width - 20
                    spacing: 8

                    Row {
                        x: 4
                        width: parent.width - 8
                        Eyebrow { id: eyebrow; text: "Your templates"; dot: 0 }
                        Item { width: parent.width - eyebrow.width - goes.width; height: 1 }
                        Text {
                            id: goes
                            objectName: "panel-target"
                            visible: root.list && root.list.targetName !== ""
                            width: visible ? Math.min(implicitWidth, 180) : 0
                            text: root.list ? "Goes into " + root.list.targetName : ""
                            font: Kit.systemFont(13)
                            color: Colours.ink2
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }

                    // No templates yet.
                    Column {
                        objectName: "panel-empty"
                        visible: root.list && root.list.total === 0
                        x: 6
                        width: parent.width - 12
                        spacing: 8
                        Text { text: "Your first template"; font: Kit.systemFont(13.5, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            textFormat: Text.StyledText
                            text: "Something you type often, like a sign-off. Then type <b><tt>" + (root.list ? root.list.prefix : ";") + "sig</tt></b> anywhere."
                            font: Kit.systemFont(13)
                            color: Colours.ink2
                        }
                        BrandButton { text: "New template"; kind: 0; size: 1; onClicked: root.list.newTemplate() }
                    }

                    // The search field and its guess.
                    Rectangle {
                        visible: root.list && root.list.total > 0
                        width: parent.width
                        height: 36
                        radius: 10
                        color: Colours.control
                        border.color: Colours.hairlineAt(0.12, Colours.look)
                        Row {
                            x: 11
                            spacing: 8
                            anchors.verticalCenter: parent.verticalCenter
                            SymbolIcon { width: 13; height: 13; name: "magnifyingglass"; pointSize: 13; weight: 500; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
                            Item {
                                width: finderSection.width - 22 - 21
                                height: 24
                                TextInput {
                                    id: finder
                                    objectName: "panel-find"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width
                                    font: Kit.systemFont(13.5)
                                    color: Colours.ink
                                    clip: true
                                    text: root.list ? root.list.query : ""
                                    onTextEdited: if (root.list) root.list.query = text
                                    Accessible.name: "Find a template"
                                    Accessible.role: Accessible.EditableText
                                    Keys.onUpPressed: (event) => { event.accepted = root.list.move(-1) }
                                    Keys.onDownPressed: (event) => { event.accepted = root.list.move(1) }
                                    Keys.onReturnPressed: (event) => {
                                        if (event.modifiers & Qt.AltModifier) root.list.alternate()
                                        else root.list.submit()
                                    }
                                    Keys.onEnterPressed: (event) => { root.list.submit() }
                                    Keys.onTabPressed: (event) => {
                                        if (root.list.guess !== "") root.list.query = root.list.query + root.list.guess
                                        event.accepted = true
                                    }
                                    Keys.onEscapePressed: (event) => {
                                        if (!root.list.cancel()) root.panel.dismiss()
                                    }
                                }
                                Text {
                                    objectName: "panel-placeholder"
                                    visible: finder.text === ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Find a template"
                                    font: finder.font
                                    color: Colours.ink4
                                    textFormat: Text.PlainText
                                    Accessible.ignored: true
                                }
                                Text {
                                    objectName: "panel-guess"
                                    visible: finder.text !== "" && text !== ""
                                    x: finder.contentWidth
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.list ? root.list.guess : ""
                                    font: finder.font
                                    color: Colours.ink4
                                    textFormat: Text.PlainText
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }

                    // The rows.
                    Column {
                        objectName: "panel-rows"
                        visible: root.list && root.list.total > 0 && rowsRepeater.count > 0
                        width: parent.width
                        spacing: 2
                        Repeater {
                            id: rowsRepeater
                            model: root.list ? root.list.rows : []
                            PanelTemplateRow {
                                required property var modelData
                                required property int index
                                width: parent.width
                                row: modelData
                                prefix: root.list.prefix
                                onHovered: root.list.chosen = index
                                onActivated: (option) => root.list.activate(index, option)
                            }
                        }
                    }

                    Text {
                        objectName: "panel-note"
                        visible: text !== "" && rowsRepeater.count > 0
                        x: 6
                        width: parent.width - 12
                        text: root.list ? root.list.note : ""
                        wrapMode: Text.Wrap
                        lineHeight: 1.5
                        font: Kit.systemFont(13)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                    }

                    Row {
                        visible: root.list && root.list.newTemplateNote && rowsRepeater.count > 0
                        x: 4
                        spacing: 6
                        Text { text: "Your most used appear here."; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText }
                        CopperLink { text: "New template"; onClicked: root.list.newTemplate() }
                    }

                    // Key hints, and the way to every template at the line's end.
                    Item {
                        objectName: "panel-keys"
                        visible: rowsRepeater.count > 0
                        x: 6
                        width: parent.width - 12
                        height: Math.max(hints.height, all.implicitHeight) + 2
                        Accessible.role: Accessible.Grouping
                        Accessible.name: "Keys"
                        // 8 points between the pieces and 4 more before each Return cap, closer
                        // where the keys' Linux names leave less room beside the link.
                        readonly property real bare: up.width + down.width + choose.implicitWidth + enterCap.width
                                                     + insert.implicitWidth + editCap.width + edit.implicitWidth
                        readonly property real gap: Math.max(4, Math.min(8, (width - all.implicitWidth - 8 - bare) / 7))
                        Row {
                            id: hints
                            y: 2
                            spacing: parent.gap
                            KeyCap { id: up; key: "↑" }
                            KeyCap { id: down; key: "↓" }
                            Text { id: choose; text: "choose"; font: Kit.systemFont(13); color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
                            Item {
                                width: enterCap.width + hints.spacing / 2
                                height: enterCap.height
                                KeyCap { id: enterCap; x: hints.spacing / 2; key: "↩" }
                            }
                            Text { id: insert; text: "insert"; font: Kit.systemFont(13); color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
                            Item {
                                width: editCap.width + hints.spacing / 2
                                height: editCap.height
                                KeyCap { id: editCap; x: hints.spacing / 2; key: "⌥↩" }
                            }
                            Text { id: edit; text: "edit"; font: Kit.systemFont(13); color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
                        }
                        CopperLink {
                            id: all
                            objectName: "panel-all"
                            anchors.right: parent.right
                            anchors.verticalCenter: hints.verticalCenter
                            text: "All " + (root.list ? root.list.total : 0) + " ›"
                            onClicked: root.list.openAll()
                        }
                    }

                    // Nothing matches.
                    Column {
                        objectName: "panel-no-match"
                        visible: root.list && root.list.total > 0 && rowsRepeater.count === 0
                        x: 6
                        width: parent.width - 12
                        spacing: 6
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: root.list ? "No template starts with “" + root.list.cleaned + "”." : ""
                            font: Kit.systemFont(13)
                            color: Colours.ink2
                            textFormat: Text.PlainText
                        }
                        CopperLink {
                            visible: root.list && root.list.shortcut !== ""
                            text: root.list ? "Make one called " + root.list.prefix + root.list.shortcut + "…" : ""
                            onClicked: root.list.makeShortcut()
                        }
                    }
                }

            }
        }

        // Foot, on the panel's lower edge.
        Rectangle {
            id: foot
            objectName: "panel-foot"
            y: settle.height - height
            width: stack.width
            height: 44
            color: Colours.paper2
            Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.12, Colours.look) }
            Row {
                x: 10
                y: 8
                width: parent.width - 20
                spacing: 4
                PanelFootItem { id: scratch; title: "Scratchpad"; symbol: "pencil"; onActivated: root.panel.openScratchpad() }
                PanelFootItem { id: settings; title: "Settings"; symbol: "gearshape"; onActivated: root.panel.openSettings() }
                Item { width: Math.max(0, parent.width - scratch.width - settings.width - quit.width - 12); height: 1 }
                PanelFootItem { id: quit; title: "Quit"; symbol: "power"; onActivated: root.panel.quit() }
            }
        }
    }
}
