import QtQuick
import AmberMoxel.Kit

// The lit notes over another application's field: a light behind each finding and each fix, and
// above each fix the word that was typed, struck through. Where no compositor blends, the lights
// are outlines (a tint cannot be laid over the text).
Item {
    id: view
    // [{x, y, width, height, fixed, hot}]: the hot one is drawn stronger
    property var lights: []
    // [{text, x, y}]
    property var labels: []
    property bool shaped: false

    Accessible.ignored: true

    Repeater {
        model: view.lights
        Rectangle {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            radius: 4
            color: view.shaped ? "transparent"
                               : Colours.copperTint(modelData.fixed ? (modelData.hot ? 0.26 : 0.16)
                                                                    : (modelData.hot ? 0.22 : 0.14), Colours.look)
            border.width: view.shaped ? (modelData.hot ? 3 : 2) : 0
            border.color: Colours.copper
        }
    }

    Repeater {
        model: view.labels
        Item {
            id: typed
            required property var modelData
            objectName: "typed"
            x: modelData.x
            y: modelData.y
            width: was.implicitWidth + 16
            height: 22
            RaisedSurface {
                capsule: true
                solid: view.shaped
                edge: Colours.edgeAt(0.09, Colours.look)
                shadowY: 4
                shadowBlur: 12
                shadowAlpha: 0.14
            }
            Text {
                id: was
                objectName: "typedWord"
                anchors.centerIn: parent
                text: typed.modelData.text
                font.pixelSize: 12
                font.weight: Font.Medium
                font.strikeout: true
                color: Colours.ink2
                textFormat: Text.PlainText
            }
        }
    }
}
