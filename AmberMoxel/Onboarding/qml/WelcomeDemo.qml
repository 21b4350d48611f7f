import QtQuick
import AmberMoxel.Kit
import "../../Ghost/qml" as GhostViews

// The scripted demonstration: the example sentence typed a character at a time, a grey guess
// after the copper cursor, then the word key takes one word and the all key the rest, each cap
// going down as it is pressed; then it starts again from an empty line. Under Reduce Motion the
// sentence and the whole guess show at once and nothing moves. Read as one element describing
// the example.
Column {
    id: demo
    property string wordKey: "\u21E5"
    property string allKey: "\u2303F"
    readonly property string typed: "Thanks for the notes. I\u2019ll send it"
    readonly property var guess: [" by", " Friday", " morning."]

    // The script's scene: characters typed, whether the guess shows, words taken, the key held
    // down ("", "word", "all").
    property int typedCount: 0
    property bool suggestionShown: false
    property int taken: 0
    property string pressed: ""
    // Where the script is: the next beat `advance()` plays.
    property int beat: 0
    readonly property bool still: Appearance.reduceMotion

    readonly property string typedText: typed.substring(0, typedCount)
                                        + (typedCount === typed.length ? guess.slice(0, taken).join("") : "")
    readonly property string guessText: suggestionShown ? guess.slice(taken).join("") : ""

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: "Example: you type \u201C" + typed + "\u201D and a grey suggestion, \u201C" + guess.join("").trim() + "\u201D, appears after it."

    // One beat of a pass: changes the scene and answers how long to wait before the next beat.
    // A pass: an empty line, 600 ms; the sentence a character at a time (70 ms after every
    // seventh, else 32 ms); 450 ms; the guess; 1300 ms; the word key down for 170 ms taking one
    // word; 1000 ms; the all key down for 170 ms taking the rest; 2600 ms; the next pass.
    function advance() {
        var n = typed.length
        var b = beat
        if (b === 0) {
            typedCount = 0; suggestionShown = false; taken = 0; pressed = ""
            beat = 1
            return 600
        }
        if (b <= n) {
            typedCount = b
            beat = b + 1
            return b % 7 === 0 ? 70 : 32
        }
        beat = b + 1
        switch (b - n) {
        case 1: return 450
        case 2: suggestionShown = true; return 1300
        case 3: pressed = "word"; taken = 1; return 170
        case 4: pressed = ""; return 1000
        case 5: pressed = "all"; taken = guess.length; return 170
        case 6: pressed = ""; return 2600
        default: beat = 0; return advance()
        }
    }
    function play() {
        if (still) {
            player.stop()
            typedCount = typed.length; suggestionShown = true; taken = 0; pressed = ""
            return
        }
        beat = 0
        player.interval = advance()
        player.restart()
    }
    onStillChanged: play()
    Component.onCompleted: play()

    Timer {
        id: player
        objectName: "demo-player"
        repeat: false
        onTriggered: { interval = demo.advance(); start() }
    }

    CreamBox {
        width: demo.width
        radius: 16
        sides: 18
        ends: 14
        Column {
            width: parent.width
            spacing: 6
            Item {
                width: parent.width
                height: 28.5
                GhostViews.GhostLine {
                    id: line
                    objectName: "demo-line"
                    width: parent.width
                    y: Kit.lineBoxBaseline(28.5, lineFont) - textBaseline
                    typed: demo.typedText
                    guess: demo.guessText
                    size: 19
                    serif: true
                    showsTab: false
                    Accessible.ignored: true
                }
                // The wizard's own look, light or dark, not the other applications' palette.
                Binding { target: line.typedItem; property: "color"; value: Colours.ink }
                Binding { target: line.guessItem; property: "color"; value: Colours.ghost }
            }
            // Each key's caps with what it does, the words on their optical centre beside the
            // caps rather than their box's.
            Row {
                spacing: 18
                Accessible.ignored: true
                Row {
                    spacing: 8
                    KeyCombo { objectName: "demo-word-key"; label: demo.wordKey; pressed: demo.pressed === "word"; capHeight: 22 }
                    OpticalLabel { objectName: "demo-word-legend"; anchors.verticalCenter: parent.verticalCenter; text: "takes the next word"; size: 12.5; color: Colours.ink2 }
                }
                Row {
                    spacing: 8
                    KeyCombo { objectName: "demo-all-key"; label: demo.allKey; pressed: demo.pressed === "all"; capHeight: 22 }
                    OpticalLabel { objectName: "demo-all-legend"; anchors.verticalCenter: parent.verticalCenter; text: "takes all of it"; size: 12.5; color: Colours.ink2 }
                }
            }
        }
    }
}
