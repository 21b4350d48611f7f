import QtQuick
import AmberMoxel.Kit

// An option's help: its inline Markdown as styled text (only secure web links stay links, made so
// by the options model), 13 points in the note colour; nothing without help.
Text {
    id: root
    property string help
    property QtObject options: null
    objectName: "help"
    visible: help.length > 0
    height: help.length > 0 ? implicitHeight : 0
    // Rich text takes its link colour from a style sheet, not from `linkColor`.
    text: help.length > 0 ? "<style>a { color: " + Colours.copper + "; }</style>" + help : ""
    font: Kit.systemFont(13)
    color: Colours.inkNote
    lineHeight: 1.15
    wrapMode: Text.Wrap
    textFormat: Text.RichText
    onLinkActivated: function(link) { if (options) options.openLink(link) }
    HoverHandler { enabled: root.hoveredLink.length > 0; cursorShape: Qt.PointingHandCursor }
}
