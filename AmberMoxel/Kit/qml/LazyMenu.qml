import QtQuick
import QtQuick.Controls.Basic as Controls

// A menu whose items are made only when it opens: `content` is a Component of a column of
// MenuItem-like children, created at each opening and dropped when it closes.
Controls.Menu {
    id: root
    property Component content
    property bool built: false
    onAboutToShow: built = true
    onClosed: built = false
    Loader { active: root.built; sourceComponent: root.content }
}
