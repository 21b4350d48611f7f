import QtQuick
import AmberMoxel.Kit

// Rows between hairlines (each a `HomeRow`), closed by one more hairline under the last.
// `entries` are the items and `key` names the field that identifies one; `model` holds their
// keys in order and keeps each row while its item stays, so that a Repeater over it makes only
// the new rows and rows that reorder move (with the move motion, at once under Reduce Motion).
// A row finds its item with `entry(key)`; `moving` holds while any row moves.
Column {
    id: root
    property var entries: []
    property string key: "id"
    readonly property alias model: keys
    default property alias rows: list.data

    // The items by key as the rows last showed them: a row on its way out keeps its item.
    property var shown: ({})

    function entry(id) {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i][key] === id) return entries[i]
        return shown[id] !== undefined ? shown[id] : ({})
    }
    function sync() {
        const wanted = []
        for (let i = 0; i < entries.length; ++i) {
            const id = entries[i][key]
            if (wanted.indexOf(id) < 0) wanted.push(id)  // one row for an identity
        }
        // A row whose item went fades out where it stands (at once under Reduce Motion), then
        // leaves its place to the rows below.
        const next = wanted.slice()
        for (let j = 0; j < keys.count; ++j) {
            const id = keys.get(j).key
            if (wanted.indexOf(id) >= 0) {
                if (keys.get(j).leaving) keys.setProperty(j, "leaving", false)
                continue
            }
            if (Appearance.reduceMotion) continue
            if (!keys.get(j).leaving) keys.setProperty(j, "leaving", true)
            const at = order.indexOf(id)
            next.splice(at < 0 ? next.length : Math.min(at, next.length), 0, id)
        }
        order = next  // first, so that a new row comes straight to its place
        for (let i = 0; i < next.length; ++i) {
            let at = -1
            for (let j = i; j < keys.count; ++j)
                if (keys.get(j).key === next[i]) { at = j; break }
            if (at < 0) keys.insert(i, { key: next[i], leaving: false })
            else if (at !== i) keys.move(at, i, 1)
        }
        if (keys.count > next.length) keys.remove(next.length, keys.count - next.length)
        const now = {}
        for (let i = 0; i < entries.length; ++i) now[entries[i][key]] = entries[i]
        for (let i = 0; i < next.length; ++i)
            if (now[next[i]] === undefined && shown[next[i]] !== undefined) now[next[i]] = shown[next[i]]
        shown = now
    }
    // A row that has faded out goes.
    function drop(id) {
        for (let j = 0; j < keys.count; ++j)
            if (keys.get(j).key === id && keys.get(j).leaving) { keys.remove(j, 1); break }
        const at = order.indexOf(id)
        if (at >= 0) {
            const rest = order.slice()
            rest.splice(at, 1)
            order = rest
        }
    }
    onEntriesChanged: sync()
    onKeyChanged: { keys.clear(); sync() }
    Component.onCompleted: sync()

    ListModel { id: keys }
    // The keys in the rows' order, top to bottom.
    property var order: []
    readonly property bool moving: {
        for (let i = 0; i < list.children.length; ++i)
            if (list.children[i].moving) return true
        return false
    }
    // The rows stand one under the other in the keys' order; a row whose place changes moves
    // there with the move motion (see HomeRow.qml).
    Item {
        id: list
        width: root.width
        height: {
            let total = 0
            for (let i = 0; i < children.length; ++i)
                if (children[i].key !== undefined) total += children[i].height
            return total
        }
        function drop(id) { root.drop(id) }
        function topOf(id) {
            let y = 0
            for (let i = 0; i < root.order.length; ++i) {
                if (root.order[i] === id) return y
                for (let j = 0; j < children.length; ++j)
                    if (children[j].key === root.order[i]) { y += children[j].height; break }
            }
            return y
        }
    }
    Rectangle {
        visible: keys.count > 0
        width: root.width
        height: 1
        color: Colours.hairlineAt(0.08, Colours.look)
    }
}
