import QtQuick
import AmberMoxel.Kit

// Paper behind content, in the content's bounds: a rounded rectangle (`radius`; a capsule with
// `capsule`) of `fill`, a 1-point `edge` band just outside it (transparent: none) and a shadow
// of the triple y, blur, alpha (`shadowAlpha` 0: none) in the palette's shadow colour.
PaperShape {
    property bool capsule: false
    property real cornerRadius: 0
    property real shadowAlpha: 0
    radius: capsule ? -1 : cornerRadius
    shadowColor: shadowAlpha > 0 ? Colours.shadow(shadowAlpha, Colours.look) : "transparent"
    x: -outset
    y: -outset
    width: (parent ? parent.width : 0) + 2 * outset
    height: (parent ? parent.height : 0) + 2 * outset
}
