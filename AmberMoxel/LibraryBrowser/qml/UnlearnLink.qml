import QtQuick
import AmberMoxel.Kit

// "Unlearn" as a copper text link, with the same help as the button.
CopperLink {
    id: root
    property string name
    property bool fromLibrary: true
    property string place
    readonly property string help: "Moxel forgets " + name + (fromLibrary ? ". Teach it again from " + place + "."
                                   : ". It came from a file, so teaching it again means choosing the file again.")
    signal unlearn()
    text: "Unlearn"
    tooltip: help
    Accessible.name: "Unlearn " + name
    Accessible.description: help
    onClicked: root.unlearn()
}
