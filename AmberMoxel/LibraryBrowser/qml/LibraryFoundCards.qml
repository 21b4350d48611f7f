import QtQuick
import AmberMoxel.Kit
import "../../MainView/qml"

// The library's templates that match the Templates search, after the user's own results: one
// card each, taught one by one. `library` is the library place's model; nothing shows without
// a match. While on screen the library's packs are read so that they can be searched.
Column {
    id: root
    property var library: null
    // "and 6 more: …" past the cards shown; empty when every hit has its card.
    property string more: ""
    // Whatever the results page follows besides the library's model (a read it started itself).
    property var follows: null
    // What draws the start of each card's text (see `LibraryTemplateCard.preview`).
    property Component preview: null
    readonly property var cards: (follows, library ? library.libraryFound : [])
    visible: cards.length > 0
    spacing: 10
    WhenSeen {
        onAppeared: if (root.library) root.library.searchAppeared()
        onDisappeared: if (root.library) root.library.searchDisappeared()
    }
    Eyebrow { objectName: "library-found-eyebrow"; text: "In the library"; dot: 1 }
    CardGrid {
        objectName: "library-found-grid"
        width: root.width
        Repeater {
            model: root.cards
            delegate: LibraryTemplateCard {
                required property var modelData
                objectName: "library-template-" + modelData.trigger
                item: modelData
                prefix: root.library ? root.library.prefix : ""
                preview: root.preview
                onTeach: root.library.teachTemplate(modelData.packID, modelData.templateID)
            }
        }
    }
    Text {
        objectName: "library-more"
        visible: root.more !== ""
        x: 2
        width: root.width - 4
        wrapMode: Text.Wrap
        text: root.more
        font: Kit.systemFont(12.5)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
}
