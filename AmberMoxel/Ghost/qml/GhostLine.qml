import QtQuick
import AmberMoxel.Ghost

// A sample line of typing: the typed text, the drawn caret, and the grey guess after it with
// an optional Tab key cap. One accessibility element; its parts are hidden.
Item {
    id: line
    property string typed: ""
    property var guess: undefined        // a string, or undefined for no guess
    property var placeholder: undefined  // shown only when nothing is typed and there is no guess
    property real size: 15
    property int weight: Font.Normal
    property bool serif: false
    property bool showsTab: false

    readonly property bool hasGuess: guess !== undefined && guess !== null
    readonly property bool showsGuess: hasGuess && String(guess).length > 0
    readonly property bool showsPlaceholder: typed.length === 0 && !hasGuess
                                             && placeholder !== undefined && placeholder !== null
    readonly property string accessibleLabel: typed.length > 0 ? typed
                                              : (placeholder !== undefined && placeholder !== null ? String(placeholder) : "")
    readonly property string accessibleValue: hasGuess ? "Moxel’s guess: " + String(guess) : ""
    readonly property font lineFont: serif
        ? Qt.font({ family: GhostPalette.serifFamily, pixelSize: Math.round(size), weight: Font.Normal, italic: false })
        : Qt.font({ pixelSize: Math.round(size), weight: weight })
    readonly property real textBaseline: reference.baselineOffset
    readonly property alias typedItem: typedText
    readonly property alias guessItem: guessText
    readonly property alias cursorItem: cursor

    readonly property real trailingWidth: (showsGuess ? guessText.implicitWidth : 0)
                                          + (showsGuess && showsTab ? 8 + tab.width : 0)
                                          + (showsPlaceholder ? placeholderText.implicitWidth : 0)

    implicitWidth: (typed.length > 0 ? typedText.implicitWidth : 0) + trailingWidth
    implicitHeight: Math.max(reference.implicitHeight, cursor.height)

    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleLabel
    Accessible.description: accessibleValue

    Text { id: reference; visible: false; text: "Xg"; font: line.lineFont }

    Text {
        id: typedText
        objectName: "typed"
        visible: line.typed.length > 0
        text: line.typed
        font: line.lineFont
        color: GhostPalette.ink
        maximumLineCount: 1
        elide: Text.ElideLeft
        width: visible ? (line.width > 0 ? Math.max(0, Math.min(implicitWidth, line.width - line.trailingWidth))
                                        : implicitWidth) : 0
        Accessible.ignored: true
    }
    GhostCursor {
        id: cursor
        objectName: "cursor"
        x: typedText.width
        y: line.textBaseline - baselineGuide
        size: line.size
    }
    Text {
        id: guessText
        objectName: "guess"
        visible: line.showsGuess
        x: cursor.x
        text: line.showsGuess ? String(line.guess) : ""
        font: line.lineFont
        color: GhostPalette.ghost
        maximumLineCount: 1
        Accessible.ignored: true
    }
    TabHint {
        id: tab
        objectName: "tab"
        visible: line.showsGuess && line.showsTab
        x: guessText.x + guessText.implicitWidth + 8
        y: line.textBaseline - labelBaseline
    }
    Text {
        id: placeholderText
        objectName: "placeholder"
        visible: line.showsPlaceholder
        x: cursor.x
        text: line.showsPlaceholder ? String(line.placeholder) : ""
        font: line.lineFont
        color: GhostPalette.ink3
        maximumLineCount: 1
        Accessible.ignored: true
    }
}
