import QtQuick

// The rest of a suggestion, its baseline at the layout's baseline, and the accept-key cap
// that fades in when asked for.
Item {
    id: root
    opacity: overlay.textOpacity

    Text {
        id: line
        // Read out through an accessible object of the overlay's own, which answers the characters.
        objectName: "suggestionLine"
        x: overlay.baseline.x
        y: overlay.baseline.y - baselineOffset
        text: overlay.text
        font: overlay.font
        color: overlay.color
        textFormat: Text.PlainText
        renderType: Text.NativeRendering
        antialiasing: overlay.blended
        Accessible.role: Accessible.StaticText
        Accessible.name: "Suggested continuation"
        Accessible.description: overlay.keyHelp
    }

    KeyCapHint {
        x: overlay.hintRect.x
        y: overlay.hintRect.y
        width: overlay.hintRect.width
        height: overlay.hintRect.height
        label: overlay.hintLabel
        labelSize: overlay.hintLabelSize
        radius: overlay.hintRadius
        dark: overlay.hintDark
        shown: overlay.hintShown
        blended: overlay.blended
        fadeDuration: overlay.blended ? overlay.capFade : 0
    }
}
