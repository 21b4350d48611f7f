import QtQuick
import AmberMoxel.Kit

// The About section of an installed extension's page: its notes, then one line per thing the
// package adds or does (a symbol, the slash names in copper, the sentence, a quoted passage
// under it), and the closing line on what an extension can and cannot do, for a package with a
// script. Read-only.
Column {
    id: root
    property var about: ({})
    spacing: 10

    Text {
        objectName: "about-heading"
        text: "About"
        font: Kit.systemFont(15, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Repeater {
        model: root.about.notes || []
        Text {
            required property string modelData
            objectName: "about-note"
            width: root.width
            text: modelData
            font: Kit.systemFont(13)
            color: Colours.inkNote
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
    Column {
        objectName: "package-details"
        visible: root.about.details === true
        width: root.width
        spacing: 9
        Accessible.role: Accessible.List
        Accessible.name: "What it does"
        Repeater {
            model: root.about.lines || []
            DetailRow {
                required property var modelData
                required property int index
                objectName: "detail-" + index
                width: root.width
                symbol: modelData.symbol
                names: modelData.names
                text: modelData.text
                quote: modelData.hasQuote ? modelData.quote : ""
            }
        }
        Item { width: 1; height: 2 }
        DetailRow {
            objectName: "detail-closing"
            width: root.width
            symbol: "lock"
            text: root.about.closing || ""
        }
    }

    component DetailRow: Row {
        id: row
        property string symbol
        property string names
        property string text
        property string quote
        spacing: 9
        Item {
            width: 16
            height: icon.height + 1
            SymbolIcon { id: icon; y: 1; anchors.horizontalCenter: parent.horizontalCenter; name: row.symbol; pointSize: 12; color: Colours.ink3 }
        }
        Column {
            width: row.width - 25
            spacing: 6
            Text {
                objectName: "detail-text"
                width: parent.width
                // The slash names in copper monospace, then the sentence.
                text: (row.names.length > 0 ? "<span style=\"font-family: monospace; font-weight: 600; color: "
                       + Colours.copper + "\">" + row.escaped(row.names) + "</span>" : "") + row.escaped(row.text).replace(/  /g, "&nbsp;&nbsp;")
                font: Kit.systemFont(13)
                color: Colours.inkNote
                wrapMode: Text.Wrap
                textFormat: Text.RichText
                Accessible.name: row.names + row.text
            }
            Item {
                visible: row.quote.length > 0
                width: parent.width
                height: visible ? quoteText.implicitHeight : 0
                Rectangle { width: 2; height: parent.height; color: Colours.inkTint(0.14, Colours.look) }
                Text {
                    id: quoteText
                    objectName: "detail-quote"
                    x: 9
                    width: parent.width - 9
                    text: "\u201C" + row.quote + "\u201D"
                    font: Kit.systemFont(13)
                    color: Colours.inkNote
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
        function escaped(t) { return t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
    }
}
