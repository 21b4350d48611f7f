import QtQuick

// The live label a window carries for its announcements: it draws nothing, and screen readers
// hear its name change as a polite status message.
Text {
    id: label
    // An Announcer (the app model's `announcer`).
    property var announcer: null

    objectName: "live-label"
    width: 1
    height: 1
    clip: true
    color: "transparent"
    text: label.announcer ? label.announcer.text : ""
    Accessible.role: Accessible.StatusBar
    Accessible.name: label.text
}
