import QtQuick
import AmberMoxel.Kit

// A line of small legal text written in Markdown: its links are copper, its licence links open
// that licence and any other link opens in the browser; the rest of the text is shown as it is.
// Third ink colour, wrapping as it needs.
Text {
    id: line
    property string markdown
    property real size: 12.5
    // The legal sentences carry links and plain words only: each [words](address) becomes a link.
    function styled(source) {
        const escaped = source.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        return escaped.replace(/\[([^\]]*)\]\(([^)\s]*)\)/g, (all, words, address) =>
            "<a href=\"" + address.replace(/"/g, "&quot;") + "\">" + words + "</a>")
    }
    wrapMode: Text.Wrap
    textFormat: Text.StyledText
    text: styled(markdown)
    font: Kit.systemFont(size)
    color: Colours.ink3
    linkColor: Colours.copper
    onLinkActivated: link => { if (modelPage) modelPage.openLink(link) }
    HoverHandler { cursorShape: line.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
}
