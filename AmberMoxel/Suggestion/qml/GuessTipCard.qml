import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The first-week tip: the mascot, a title and a sentence naming the two accept keys, with a
// close button, on a speech bubble whose arrow points at the grey text. `model` is the GuessTip
// (the context's `tip` in the tip's own window).
Item {
    id: root
    property var model: (typeof tip !== "undefined") ? tip : null
    // The user's icon choice: the mascot wears the picked icon.
    property var choice: (typeof iconChoice !== "undefined") ? iconChoice : null
    property string wordKey: model ? model.wordCap : "tab"
    property string allKey: model ? model.allCap : "tab"
    property real arrowX: model ? model.arrowX : 40
    property bool pointsUp: model ? model.pointsUp : true
    property real margin: 24
    signal closed()

    onArrowXChanged: bubble.requestPaint()
    onPointsUpChanged: bubble.requestPaint()

    readonly property color ink: Colours.ink
    readonly property color ink2: Colours.ink2
    readonly property color inkBody: Colours.inkBody
    // The bubble is painted: a new look paints it again.
    readonly property color bubbleFill: Appearance.opaque ? Colours.raisedSolid : Colours.raised
    readonly property color bubbleEdge: Colours.edgeAt(0.07, Colours.look)
    readonly property color bubbleShadow: Colours.shadow(0.16, Colours.look)
    onBubbleFillChanged: bubble.requestPaint()
    onBubbleEdgeChanged: bubble.requestPaint()

    implicitWidth: card.width + 2 * margin
    implicitHeight: card.implicitHeight + 2 * margin

    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
    }
    function close() {
        if (root.model)
            root.model.close();
        root.closed();
    }

    Item {
        id: card
        objectName: "tipContent"
        x: root.margin
        y: root.margin
        width: 364
        height: implicitHeight
        implicitHeight: row.implicitHeight + 28

        Accessible.role: Accessible.Pane
        Accessible.name: "Tip"

        Canvas {
            id: bubble
            // Room for the shadow and the arrow outside the card.
            x: -root.margin
            y: -root.margin
            width: card.width + 2 * root.margin
            height: card.height + 2 * root.margin
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            function outline() {
                if (root.model)
                    return root.model.bubble(card.width, card.height, root.arrowX, root.pointsUp);
                return { x: 0, y: 0, width: card.width, height: card.height, radius: 14, hasArrow: false };
            }
            onPaint: {
                var ctx = getContext("2d");
                ctx.reset();
                var o = outline();
                ctx.translate(root.margin, root.margin);
                ctx.beginPath();
                ctx.roundedRect(o.x, o.y, o.width, o.height, o.radius, o.radius);
                if (o.hasArrow) {
                    ctx.moveTo(o.leftX, o.leftY);
                    ctx.lineTo(o.tipX, o.tipY);
                    ctx.lineTo(o.rightX, o.rightY);
                    ctx.closePath();
                }
                ctx.shadowColor = root.bubbleShadow;
                ctx.shadowBlur = 32;
                ctx.shadowOffsetY = 12;
                ctx.fillStyle = root.bubbleFill;
                ctx.fill();
                ctx.shadowColor = "transparent";
                ctx.strokeStyle = root.bubbleEdge;
                ctx.lineWidth = 1;
                ctx.stroke();
            }
        }

        Row {
            id: row
            x: 14
            y: 14
            width: card.width - 14 - 40
            spacing: 12

            // The mascot, done and pleased.
            Item {
                id: figure
                width: mascot.implicitWidth
                height: mascot.implicitHeight + 2
                MoxelFigure {
                    id: mascot
                    objectName: "tipMascot"
                    y: 2
                    width: implicitWidth
                    height: implicitHeight
                    place: "tip"
                    mood: "done"
                    wearing: root.choice ? root.choice.wearing : "AppIcon"
                }
            }

            Column {
                width: row.width - figure.width - row.spacing
                spacing: 3
                Text {
                    width: parent.width
                    text: "That grey text is Moxel\u2019s guess"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: root.ink
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "tipMessage"
                    width: parent.width
                    textFormat: Text.StyledText
                    text: "Press " + root.capName(root.wordKey) + " for the next word or "
                          + root.capName(root.allKey) + " for all of it. Keep typing to ignore it."
                    font.pixelSize: 13
                    color: root.ink2
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.ceil(font.pixelSize * 1.25) + 2
                    wrapMode: Text.Wrap
                }
            }
        }

        // Close.
        Rectangle {
            id: closeButton
            objectName: "tipClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            width: 20
            height: 20
            radius: 10
            color: Colours.inkTint(0.07, Colours.look)
            Accessible.role: Accessible.Button
            Accessible.name: "Close tip"
            Accessible.onPressAction: root.close()
            Text {
                anchors.centerIn: parent
                text: "\u2715"
                font.pixelSize: 8
                font.bold: true
                color: root.ink2
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.close()
            }
        }
    }

    function capName(name) {
        return "<b><font color=\"" + root.inkBody + "\">" + root.escaped(name) + "</font></b>";
    }
}
