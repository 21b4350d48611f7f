import QtQuick
import AmberMoxel.Kit

// "Unlearn" as a quiet small button; the help says what teaching it again takes.
BrandButton {
    id: root
    property string name
    property bool fromLibrary: true
    property string place
    readonly property string help: "Moxel forgets " + name + (fromLibrary ? ". Teach it again from " + place + "."
                                   : ". It came from a file, so teaching it again means choosing the file again.")
    signal unlearn()
    kind: 1
    size: 1
    text: "Unlearn"
    Accessible.name: "Unlearn " + name
    Accessible.description: help
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: root.help }
    onClicked: root.unlearn()
}
