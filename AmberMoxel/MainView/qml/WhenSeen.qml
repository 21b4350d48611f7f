import QtQuick

// Work that only a page on screen should do. Inside a page the shell builds ahead of time off
// screen (`prewarming` is true there) none of these fire; on a page really shown they do:
// `appeared` when the page is made, `disappeared` when it goes, `changedFrom` when `value`
// changes (never for its first value), and `started` on appearance and again at each change of
// `key` (the place to start a fetch or a timer bound to it).
QtObject {
    id: root
    readonly property bool warming: typeof prewarming !== "undefined" && prewarming === true
    property var value
    property var key
    signal appeared()
    signal disappeared()
    signal changedFrom(var before, var after)
    signal started()

    property bool _ready: false
    property var _previous
    property var _key

    onValueChanged: {
        if (!root._ready) return
        const before = root._previous
        root._previous = root.value
        if (!root.warming && before !== root.value) root.changedFrom(before, root.value)
    }
    onKeyChanged: {
        if (!root._ready || root._key === root.key) return
        root._key = root.key
        if (!root.warming) root.started()
    }
    Component.onCompleted: {
        root._previous = root.value
        root._key = root.key
        root._ready = true
        if (root.warming) return
        root.appeared()
        root.started()
    }
    Component.onDestruction: if (!root.warming) root.disappeared()
}
