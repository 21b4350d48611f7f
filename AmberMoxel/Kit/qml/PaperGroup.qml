import QtQuick
import AmberMoxel.Kit

// A grouped list: an upper-case label with an accessory at its right end, a paper panel of
// rows divided by hairlines (each child of the group one row: inset 16 by 10, at least 50 points
// for the first row and 49 for later ones), and a footnote under the panel. No label and no
// accessory: no label line; no footnote: nothing under the panel. A new label swaps in.
// RowsLayout is registered from C++ at run time: the linter cannot follow the alias into it.
Column { // qmllint disable alias
    id: root
    property string label
    property Component accessory
    property string footnote
    default property alias rows: panelRows.data
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    Item {
        objectName: "labelLine"
        visible: root.label.length > 0 || root.accessory !== null
        width: root.width
        height: visible ? Math.max(labelText.implicitHeight, accessoryLoader.implicitHeight) : 0
        Text {
            id: labelText
            x: 2
            text: root.label.toUpperCase()
            font: Kit.tracked(Kit.systemFont(12, Font.DemiBold), 0.95)
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: root.label
            // A new label (a count in it going up) swaps in with the swap motion; at once under
            // Reduce Motion.
            property bool ready: false
            Component.onCompleted: ready = true
            onTextChanged: if (ready && !Appearance.reduceMotion) swapIn.restart()
            NumberAnimation {
                id: swapIn
                target: labelText
                property: "opacity"
                from: 0
                to: 1
                duration: Motion.seconds(Motion.Swap) * 1000 * Appearance.motionPace
                easing: Motion.easing(Motion.Swap)
            }
        }
        Loader { id: accessoryLoader; anchors.right: parent.right; anchors.rightMargin: 2; sourceComponent: root.accessory }
    }
    Item {
        objectName: "panel"
        width: root.width
        height: panelRows.implicitHeight
        PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edgeAt(0.08, Colours.look) }
        RowsLayout {
            id: panelRows
            objectName: "rows"
            width: parent.width
            height: implicitHeight
            insetLeft: 16; insetRight: 16; insetTop: 10; insetBottom: 10
            firstMinimum: 50; laterMinimum: 49
            divider: 1
            dividerColor: Colours.hairlineAt(0.07, Colours.look)
        }
    }
    ParagraphText {
        objectName: "footnote"
        visible: root.footnote.length > 0
        x: 2
        width: root.width - 4
        text: root.footnote
        font: Kit.systemFont(13)
        color: Colours.ink2
        lineHeightPoints: 18.85
    }
}
