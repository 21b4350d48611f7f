import QtQuick
import AmberMoxel.Kit

// A company's initial on a dark circle: the first character of the name (the whole character: a
// letter with its accents, an emoji with its modifiers and joined parts), upper-cased, in the
// brand serif. Hidden from accessibility.
Item {
    id: mark
    property string name
    property real size: 24
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
    // The first user-perceived character of `text`.
    function initial(text) {
        if (text.length === 0) return ""
        const points = []
        for (let i = 0; i < text.length; ) {
            const c = text.codePointAt(i)
            points.push(c)
            i += c > 0xFFFF ? 2 : 1
        }
        const extending = c => (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
                              || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F)
                              || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)
        const regional = c => c >= 0x1F1E6 && c <= 0x1F1FF
        let end = 1
        if (regional(points[0]) && points.length > 1 && regional(points[1])) end = 2
        while (end < points.length) {
            const c = points[end]
            if (extending(c)) end += 1
            else if (c === 0x200D && end + 1 < points.length) end += 2
            else break
        }
        return String.fromCodePoint(...points.slice(0, end))
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Colours.ink
    }
    Text {
        anchors.centerIn: parent
        objectName: "company-initial"
        text: mark.initial(mark.name).toUpperCase()
        font: Kit.serif(mark.size * 0.625, Font.Medium, false)
        color: Colours.desk
        textFormat: Text.PlainText
    }
}
