import QtQuick
import AmberMoxel.Kit

// The scripted demonstration: the example sentence typed a character at a time, a grey guess
// after it, then the word key takes one word and the all key the rest, each cap going down as it
// is pressed; then it starts again. Under Reduce Motion the sentence and the whole guess show at
// once and nothing moves. Read as one element describing the example.
Column {
    id: demo
    property string wordKey: "\u21E5"
    property string allKey: "\u2303F"
    readonly property string typed: "Thanks for the notes. I\u2019ll send it"
    readonly property var guess: [" by", " Friday", " morning."]
    // The script's state: characters typed, words taken, the key held down ("", "word", "all").
    property int shown: Appearance.reduceMotion ? typed.length : 0
    property int taken: 0
    property string pressed: ""
    property int beat: 0
    spacing: 14
    Accessible.role: Accessible.StaticText
    Accessible.name: "Example: you type \u201C" + typed + "\u201D and a grey suggestion, \u201C" + guess.join("").trim() + "\u201D, appears after it."

    function escaped(text) { return text.replace(/&/g, "&amp;").replace(/</g, "&lt;") }
    // A colour laid over the box's paper, as "#rrggbb" (styled text takes no transparency).
    function opaque(c, under) {
        function channel(a, b) { return ("0" + Math.round(255 * (a * c.a + b * (1 - c.a))).toString(16)).slice(-2) }
        return "#" + channel(c.r, under.r) + channel(c.g, under.g) + channel(c.b, under.b)
    }

    CreamBox {
        width: demo.width
        radius: 14
        Text {
            objectName: "demo-text"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            font: Kit.systemFont(16)
            color: Colours.ink
            text: {
                var done = demo.typed.substring(0, demo.shown) + demo.guess.slice(0, demo.taken).join("")
                var grey = demo.shown >= demo.typed.length ? demo.guess.slice(demo.taken).join("") : ""
                return demo.escaped(done) + "<font color=\"" + demo.opaque(Colours.ghost, Colours.paper2) + "\">" + demo.escaped(grey) + "</font>"
            }
        }
    }
    Row {
        spacing: 18
        Row {
            spacing: 8
            KeyCombo { label: demo.wordKey; pressed: demo.pressed === "word"; capHeight: 22 }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "takes the next word"; font: Kit.systemFont(12.5); color: Colours.ink2; textFormat: Text.PlainText }
        }
        Row {
            spacing: 8
            KeyCombo { label: demo.allKey; pressed: demo.pressed === "all"; capHeight: 22 }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "takes all of it"; font: Kit.systemFont(12.5); color: Colours.ink2; textFormat: Text.PlainText }
        }
    }

    Timer {
        running: !Appearance.reduceMotion && demo.visible
        repeat: true
        interval: demo.shown < demo.typed.length ? 55 : 500
        onTriggered: {
            if (demo.shown < demo.typed.length) { demo.shown += 1; return }
            demo.beat += 1
            switch (demo.beat) {
            case 2: demo.pressed = "word"; break
            case 3: demo.pressed = ""; demo.taken = 1; break
            case 5: demo.pressed = "all"; break
            case 6: demo.pressed = ""; demo.taken = demo.guess.length; break
            case 10: demo.shown = 0; demo.taken = 0; demo.beat = 0; break
            }
        }
    }
}
