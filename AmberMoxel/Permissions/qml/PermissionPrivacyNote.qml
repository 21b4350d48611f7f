import QtQuick

// The privacy note with its lock: what the application looks at and where text goes.
Row {
    id: note
    property var model
    property real size: 13
    property color color: "#8a8178"

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: noteText.text
    objectName: "permission-privacy-note"

    Text {
        id: lock
        text: "\u{1F512}"
        font.pixelSize: note.size
        color: "#2f7a45"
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
