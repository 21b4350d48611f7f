import QtQuick
import AmberMoxel.Kit

// "Appearance": three buttons, each a miniature page in the paper look (the desktop's light and
// dark halves split by a slant, light, dark), the chosen one ringed in copper. `selection` is the
// appearance value (0 follows the desktop, 1 light, 2 dark); a click always reports its value in
// `picked`, the chosen one too. The miniatures keep their own looks whatever the window's. While
// the managed file fixes the appearance the buttons are disabled and the company's line shows
// under the title.
Item {
    id: root
    property int selection: 0
    readonly property string setting: "appearance"
    readonly property var declared: app.settingRow(root.setting)
    readonly property bool fixed: app.fixed(root.setting)
    signal picked(int value)
    enabled: !root.fixed
    readonly property var choices: [{ value: 0, label: "System" }, { value: 1, label: "Light" },
                                    { value: 2, label: "Dark" }]
    // Fixed sizes: three buttons of 96 with 10 between, a miniature of 60 over a one-line label.
    readonly property real buttonsWidth: 3 * 96 + 2 * 10
    readonly property real buttonHeight: 60 + 7 + Math.ceil(labelMetrics.height)
    implicitWidth: 480
    implicitHeight: Math.max(heading.implicitHeight, buttonHeight) + 28

    FontMetrics { id: labelMetrics; font: Kit.systemFont(12.5, Font.DemiBold) }

    Column {
        id: heading
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 40 - 16 - root.buttonsWidth
        ParagraphText {
            id: title
            objectName: "title"
            width: Math.min(implicitWidth, heading.width)
            text: root.declared.title
            font: Kit.systemFont(13.5, Font.Medium)
            color: Colours.ink
            lineHeightPoints: 20
        }
        TopicDetail {
            objectName: "detail"
            width: heading.width
            text: root.fixed ? "Your company has set this." : ""
        }
    }
    Row {
        id: buttons
        objectName: "appearance"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: root.buttonsWidth
        height: root.buttonHeight
        spacing: 10
        opacity: enabled ? 1 : 0.45
        Accessible.role: Accessible.Grouping
        Accessible.name: root.declared.title
        Repeater {
            model: root.choices
            Item {
                id: button
                required property var modelData
                readonly property bool on: modelData.value === root.selection
                signal clicked()
                objectName: "appearance-" + modelData.value
                width: 96
                height: root.buttonHeight
                activeFocusOnTab: true
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: on
                Accessible.selected: on
                Accessible.onPressAction: clicked()
                Keys.onSpacePressed: clicked()
                onClicked: if (button.enabled) root.picked(modelData.value)
                Pressable {
                    anchors.fill: parent
                    scaleWhilePressed: 0.985
                    onClicked: button.clicked()
                    Hand {}

                    Item {
                        id: face
                        objectName: "miniature"
                        width: 90
                        height: 60
                        anchors.horizontalCenter: parent.horizontalCenter
                        Accessible.ignored: true
                        Canvas {
                            id: page
                            x: 3
                            y: 3
                            width: 84
                            height: 54
                            readonly property int mode: button.modelData.value
                            // Both looks' colours, so that a change of the palette repaints.
                            readonly property var looks: [page.colours(0), page.colours(1)]
                            onLooksChanged: requestPaint()
                            function colours(look) {
                                return { desk: Colours.named("desk", look), paper: Colours.named("paper", look),
                                         edge: Colours.edgeAt(0.1, look), ink: Colours.named("ink", look),
                                         ink2: Colours.named("ink2", look), copper: Colours.named("copper", look),
                                         ghost: Colours.named("ghost", look), last: Colours.inkTint(0.12, look) }
                            }
                            function rounded(ctx, x, y, w, h, r) {
                                ctx.beginPath()
                                ctx.moveTo(x + r, y)
                                ctx.arcTo(x + w, y, x + w, y + h, r)
                                ctx.arcTo(x + w, y + h, x, y + h, r)
                                ctx.arcTo(x, y + h, x, y, r)
                                ctx.arcTo(x, y, x + w, y, r)
                                ctx.closePath()
                            }
                            function capsule(ctx, x, y, w, h, colour) {
                                ctx.fillStyle = colour
                                rounded(ctx, x, y, w, h, h / 2)
                                ctx.fill()
                            }
                            // The desk, a sheet from (10, 9) running under the right and bottom edges,
                            // and three lines of text: a heading, typed words with the caret and the
                            // grey suggestion, a last line.
                            function miniPage(ctx, c) {
                                ctx.fillStyle = c.desk
                                ctx.fillRect(0, 0, width, height)
                                ctx.fillStyle = c.paper
                                rounded(ctx, 10, 9, 78, 45, 4)
                                ctx.fill()
                                ctx.strokeStyle = c.edge
                                ctx.lineWidth = 0.5
                                rounded(ctx, 10.25, 9.25, 77.5, 44.5, 3.75)
                                ctx.stroke()
                                capsule(ctx, 18, 17, 30, 3, c.ink)
                                capsule(ctx, 18, 26, 18, 3, c.ink2)
                                ctx.fillStyle = c.copper
                                ctx.fillRect(37.5, 24, 1.5, 7)
                                capsule(ctx, 40.5, 26, 16, 3, c.ghost)
                                capsule(ctx, 18, 35, 24, 3, c.last)
                            }
                            onPaint: {
                                const ctx = getContext("2d")
                                ctx.reset()
                                ctx.save()
                                rounded(ctx, 0, 0, width, height, 9)
                                ctx.clip()
                                miniPage(ctx, looks[mode === 2 ? 1 : 0])
                                if (mode !== 1 && mode !== 2) {
                                    // The dark half, right of a line from 65% along the top to 35% along the bottom.
                                    ctx.beginPath()
                                    ctx.moveTo(width * 0.65, 0)
                                    ctx.lineTo(width, 0)
                                    ctx.lineTo(width, height)
                                    ctx.lineTo(width * 0.35, height)
                                    ctx.closePath()
                                    ctx.clip()
                                    miniPage(ctx, looks[1])
                                }
                                ctx.restore()
                            }
                        }
                        Rectangle {
                            x: 3
                            y: 3
                            width: 84
                            height: 54
                            radius: 9
                            color: "transparent"
                            border.width: 1
                            border.color: Colours.hairlineAt(0.16, Colours.look)
                        }
                        // Always laid out, so that choosing moves nothing.
                        Rectangle {
                            objectName: "ring"
                            anchors.fill: parent
                            radius: 12
                            color: "transparent"
                            border.width: 2
                            border.color: Colours.copper
                            opacity: button.on ? 1 : 0
                            Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
                        }
                    }
                    Text {
                        id: label
                        objectName: "label"
                        anchors.top: face.bottom
                        anchors.topMargin: 7
                        width: 96
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: button.modelData.label
                        font: Kit.systemFont(12.5, button.on ? Font.DemiBold : Font.Normal)
                        color: button.on ? Colours.ink : Colours.inkNote
                        // With the ring, in the same motion (none with Reduce Motion).
                        Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
