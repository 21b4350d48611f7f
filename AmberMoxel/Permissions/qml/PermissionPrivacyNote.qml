import QtQuick
import AmberMoxel.Kit

// The privacy note with its lock: what the application looks at and where text goes.
Row {
    id: note
    property var model
    property real size: 13
    property color color: Colours.ink3

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: noteText.text
    objectName: "permission-privacy-note"

    // The lock is a drawn symbol: no font on a fresh desktop need have a lock glyph.
    SymbolIcon {
        id: lock
        name: "lock.shield"
        pointSize: note.size
        color: Colours.successText
        width: note.size + 2
        height: note.size + 2
    }
    Text {
        id: noteText
        width: Math.max(0, (note.parent ? note.parent.width : 400) - lock.width - note.spacing)
        text: note.model ? note.model.privacyNote : ""
        wrapMode: Text.Wrap
        font.pixelSize: note.size
        color: note.color
    }
}
