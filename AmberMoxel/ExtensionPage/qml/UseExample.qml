import QtQuick
import AmberMoxel.Kit

// One documented use of an extension as two numbered steps, each over a text box: what the user
// types (or selects and chooses), then what Moxel writes, marks or fixes.
Column {
    id: root
    property var use: ({})
    spacing: 10
    topPadding: 4
    bottomPadding: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: (use.place || "") + " \u00B7 " + (use.title || "") + ". " + (use.step1 || "") + " "
                     + plainTyped + ". " + (use.step2 || "") + " " + plainGiven

    function esc(text) {
        return String(text || "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    function span(text, style) { return "<span style=\"" + style + "\">" + esc(text) + "</span>" }
    function tint(colour, alpha) { return "rgba(" + Math.round(colour.r * 255) + "," + Math.round(colour.g * 255) + ","
                                          + Math.round(colour.b * 255) + "," + alpha + ")" }
    readonly property string typedHtml: {
        const style = use.typedStyle
        let middle = esc(use.typed)
        if (style === "choose") middle = span(use.typed, "background-color:" + tint(Colours.copper, 0.18))
        else if (style === "fix") middle = span(use.typed, "text-decoration:underline; color:" + Colours.ink)
        else if (style === "chip")
            // Thin spaces as references: a literal one would fold into the text's spaces.
            middle = "<span style=\"background-color:" + Colours.ink + "; color:" + Colours.paper + "; font-family:'"
                     + Kit.monoFont(13.5).family + "'; font-weight:600\">&#8201;" + esc(use.typed) + "&#8201;</span>"
        return esc(use.before) + middle + esc(use.after)
    }
    readonly property string givenHtml: {
        let middle = ""
        if (use.givenStyle === "mark") middle = span(use.typed, "text-decoration:underline")
        else if (use.givenStyle === "result") middle = span(use.result, "background-color:" + tint(Colours.copper, 0.22))
        return esc(use.before) + middle + esc(use.after)
    }
    readonly property string plainTyped: (use.before || "") + (use.typed || "") + (use.after || "")
    readonly property string plainGiven: (use.before || "")
        + (use.givenStyle === "mark" ? use.typed : use.givenStyle === "result" ? use.result : "") + (use.after || "")

    component Step: Row {
        property int number
        property string words
        property string key
        spacing: 8
        height: Math.max(22, implicitHeight)
        Rectangle {
            width: 22
            height: 22
            radius: 11
            color: Colours.copperTint(0.14, Colours.look)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                anchors.centerIn: parent
                text: parent.parent.number
                font: Kit.systemFont(13, Font.Bold)
                color: Colours.copperText
            }
        }
        Text {
            objectName: "step-words"
            anchors.verticalCenter: parent.verticalCenter
            text: parent.words
            font: Kit.systemFont(13, Font.DemiBold)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
        KeyCap {
            visible: parent.key !== ""
            anchors.verticalCenter: parent.verticalCenter
            key: parent.key
            capHeight: 22
        }
    }
    component Box: Rectangle {
        property string html
        property bool written
        width: root.width
        height: words.implicitHeight + 22
        radius: 10
        color: written ? Colours.copperTint(0.07, Colours.look) : Colours.control
        border.width: 0.75
        border.color: written ? Colours.copperTint(0.24, Colours.look) : Colours.hairlineAt(0.14, Colours.look)
        Text {
            id: words
            objectName: "box-text"
            x: 14
            y: 11
            width: parent.width - 28
            text: parent.html
            textFormat: Text.RichText
            font: Kit.serif(15)
            lineHeight: 1.2
            color: Colours.ink
            wrapMode: Text.Wrap
        }
    }

    Row {
        spacing: 6
        Text {
            objectName: "use-place"
            text: root.use.place || ""
            font: Kit.systemFont(13.5, Font.DemiBold)
            color: Colours.ink
            textFormat: Text.PlainText
        }
        Text {
            text: "\u00B7  " + (root.use.title || "")
            font: Kit.systemFont(13.5)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
    Step { objectName: "use-step-1"; number: 1; words: root.use.step1 || ""; key: root.use.key || "" }
    Box { objectName: "use-typed"; html: root.typedHtml; written: false }
    Step { objectName: "use-step-2"; number: 2; words: root.use.step2 || ""; key: "" }
    Box { objectName: "use-given"; html: root.givenHtml; written: true }
    Text {
        objectName: "use-suggests"
        visible: text !== ""
        leftPadding: 2
        text: root.use.suggests || ""
        font: Kit.systemFont(13)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    Row {
        objectName: "use-menubar"
        visible: (root.use.menubar || "") !== ""
        leftPadding: 2
        spacing: 5
        SymbolIcon { name: "clock"; pointSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: root.use.menubar || ""
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
}
