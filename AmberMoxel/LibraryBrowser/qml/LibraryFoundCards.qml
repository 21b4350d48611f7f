import QtQuick
import AmberMoxel.Kit
import "../../MainView/qml"

// The library's templates that match the Templates search, after the user's own results: one
// card each, taught one by one. `library` is the library place's model; nothing shows without
// a match. While on screen the library's packs are read so that they can be searched.
Column {
    id: root
    property var library: null
    readonly property var cards: library ? library.libraryFound : []
    visible: cards.length > 0
    spacing: 12
    WhenSeen {
        onAppeared: if (root.library) root.library.searchAppeared()
        onDisappeared: if (root.library) root.library.searchDisappeared()
    }
    Eyebrow { text: "From the library"; dot: 1 }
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
                onTeach: root.library.teachTemplate(modelData.packID, modelData.templateID)
            }
        }
    }
}
