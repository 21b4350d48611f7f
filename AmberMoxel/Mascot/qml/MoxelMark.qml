import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The mascot at a given height: the key cap with a face in one of four moods, or the character
// of the pick it wears, with closed eyes, a slow rock while working, a blink, fades between looks
// and reactions. Width follows the key's 400 : 348. Its layers are pictures; nothing redraws
// while it moves. Still under Reduce Motion but for the blink and the mood fades.
Item {
    id: root
    property string mood: "ready"
    property bool eyesClosed: false
    // The pick whose look it wears (an app icon identifier; the standard pick by default).
    property string wearing: "AppIcon"
    // The last reaction: its kind ("expanded", "refused", "tookWord", "tookAll") and its start on
    // the continuous clock (ms). A start is played once.
    property string reactionKind: ""
    property real reactionStart: -1
    readonly property bool reduceMotion: Appearance.reduceMotion

    implicitHeight: 60
    implicitWidth: height * 400 / 348
    width: height * 400 / 348
    Accessible.ignored: true

    // What it shows now.
    property string face: ""
    property string shownMood: ""
    property string character: ""
    property var worn: null
    property real started: -1
    property int fadeMs: 0
    property bool lookAnimated: false
    property bool placeAnimated: false
    property real rock: 0
    property real reactionTurn: 0
    property real reactionShift: 0
    property real blinkLevel: 0
    property var reactionFrames: []

    readonly property real s: height / 348
    readonly property real backing: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 2
    readonly property int pictureStep: MoxelPictures.sizeStep(Math.ceil(512 * s * backing))
    readonly property var place: MoxelPictures.overlay(shownMood === "" ? "ready" : shownMood, height)
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]

    function show() {
        // The look the pick gives; the accessories worn stay under a character.
        const look = MoxelPictures.look(wearing, worn === null ? [] : worn)
        lookAnimated = worn !== null && !reduceMotion
        const sameCharacter = look.character === character
        placeAnimated = character !== "" && sameCharacter && shownMood !== "" && shownMood !== mood && !reduceMotion
        if (!(worn !== null && worn.join() === look.accessories.join())) worn = look.accessories
        if (!sameCharacter) {
            previous.source = characterImage.source
            previous.opacity = character !== "" && look.character !== "" && lookAnimated ? 1 : 0
            character = look.character
            if (previous.opacity > 0) previousFade.restart()
        }
        // The face: paused while the eyes are closed.
        const newFace = eyesClosed ? "paused" : mood
        if (shownMood === "" || (mood === shownMood && newFace === "paused")) fadeMs = 0
        else if (mood === shownMood && newFace === face) fadeMs = -1
        else fadeMs = mood === shownMood ? 120 : 300
        if (fadeMs >= 0) {
            shownMood = mood
            face = newFace
        }
        // The rock while working.
        rocking.running = mood === "working" && !reduceMotion
        if (!rocking.running) rock = 0
        takeReaction()
    }

    function takeReaction() {
        if (reactionKind === "" || reactionStart < 0 || reactionStart === started) return
        if (reduceMotion && reactionKind !== "tookWord") return
        started = reactionStart
        const duration = MoxelPictures.duration(reactionKind)
        if (MoxelPictures.now() - reactionStart >= duration) return
        if (reactionKind === "tookWord") {
            if (face !== "paused" && character === "") blink.restart()
            return
        }
        reactionFrames = MoxelPictures.frames(reactionKind)
        reaction.duration = duration
        reaction.restart()
    }

    function framePose(progress) {
        const n = reactionFrames.length
        if (n < 2) return [0, 0]
        const at = Math.max(0, Math.min(1, progress)) * (n - 1)
        const i = Math.min(n - 2, Math.floor(at))
        const f = at - i
        return [reactionFrames[i][0] + f * (reactionFrames[i + 1][0] - reactionFrames[i][0]),
                reactionFrames[i][1] + f * (reactionFrames[i + 1][1] - reactionFrames[i][1])]
    }

    Component.onCompleted: show()
    onMoodChanged: show()
    onEyesClosedChanged: show()
    onWearingChanged: show()
    onReactionStartChanged: show()
    onReduceMotionChanged: show()

    property real reactionProgress: 0
    onReactionProgressChanged: {
        const pose = framePose(reactionProgress)
        reactionTurn = reaction.running ? pose[0] : 0
        reactionShift = reaction.running ? pose[1] : 0
    }
    NumberAnimation {
        id: reaction
        target: root
        property: "reactionProgress"
        from: 0
        to: 1
        easing.type: Easing.Linear
        onStopped: { root.reactionTurn = 0; root.reactionShift = 0 }
    }
    SequentialAnimation {
        id: rocking
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "rock"; from: -1.5; to: 1.5; duration: 1430; easing.type: Easing.InOutQuad }
        NumberAnimation { target: root; property: "rock"; from: 1.5; to: -1.5; duration: 1430; easing.type: Easing.InOutQuad }
    }
    SequentialAnimation {
        id: blink
        NumberAnimation { target: root; property: "blinkLevel"; from: 0; to: 1; duration: 30 }
        PauseAnimation { duration: 140 }
        NumberAnimation { target: root; property: "blinkLevel"; from: 1; to: 0; duration: 30 }
    }

    // Grows from its bottom centre when done.
    Item {
        id: pop
        objectName: "moxel-pop"
        anchors.fill: parent
        transform: Scale {
            origin.x: pop.width / 2
            origin.y: pop.height
            xScale: root.shownMood === "done" ? 1.05 : 1
            yScale: xScale
            Behavior on xScale { enabled: root.fadeMs > 0; NumberAnimation { duration: Math.max(0, root.fadeMs) } }
        }

        // Turns about the canvas centre: the rock and the reactions.
        Item {
            id: turn
            objectName: "moxel-turn"
            anchors.fill: parent
            transform: [
                Rotation {
                    origin.x: turn.width * 0.5
                    origin.y: turn.height * (256 - 84) / 348
                    angle: root.rock + root.reactionTurn
                },
                Translate { x: root.reactionShift * root.width }
            ]

            Item {
                id: keycap
                objectName: "moxel-keycap"
                anchors.fill: parent
                opacity: root.character === "" ? 1 : 0
                Behavior on opacity {
                    enabled: root.lookAnimated
                    NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeOut }
                }
                Repeater {
                    model: ["ready", "working", "done", "paused"]
                    Image {
                        id: picture
                        required property string modelData
                        objectName: "moxel-" + modelData
                        x: -56 * root.s
                        y: -84 * root.s
                        width: 512 * root.s
                        height: 512 * root.s
                        visible: root.height > 0
                        source: root.height > 0 ? MoxelPictures.picture("Moxel", modelData) : ""
                        sourceSize: Qt.size(root.pictureStep, root.pictureStep)
                        smooth: true
                        mipmap: true
                        property real level: root.face === modelData ? 1 : 0
                        opacity: modelData === "paused" ? Math.max(level, blinkShown) : level * (1 - blinkShown)
                        readonly property real blinkShown: root.face !== "paused" && (modelData === root.face || modelData === "paused") ? root.blinkLevel : 0
                        Behavior on level { enabled: root.fadeMs > 0; NumberAnimation { duration: Math.max(0, root.fadeMs) } }

                        // What the plain key wears, following the picture's tilt.
                        Repeater {
                            model: ["bow-tie", "glasses"]
                            Image {
                                required property string modelData
                                objectName: "moxel-" + picture.modelData + "-" + modelData
                                readonly property var spot: MoxelPictures.overlay(picture.modelData, root.height)
                                x: spot.x + 56 * root.s
                                y: spot.y + 84 * root.s
                                width: spot.side
                                height: spot.side
                                rotation: spot.rotation
                                source: MoxelPictures.picture("Moxel", modelData)
                                sourceSize: Qt.size(root.pictureStep * 2, root.pictureStep * 2)
                                smooth: true
                                opacity: root.worn !== null && root.worn.indexOf(modelData) >= 0 ? 1 : 0
                                Behavior on opacity {
                                    enabled: root.lookAnimated
                                    NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeOut }
                                }
                            }
                        }
                    }
                }
            }

            // The character picture of the pick, when it wears one.
            Image {
                id: previous
                x: characterImage.x; y: characterImage.y
                width: characterImage.width; height: characterImage.height
                rotation: characterImage.rotation
                sourceSize: characterImage.sourceSize
                smooth: true
                opacity: 0
                NumberAnimation on opacity { id: previousFade; running: false; to: 0; duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeOut }
            }
            Image {
                id: characterImage
                objectName: "moxel-character"
                x: root.place.x
                y: root.place.y
                width: root.place.side
                height: root.place.side
                rotation: root.place.rotation
                readonly property int step: MoxelPictures.sizeStep(Math.ceil(root.backing * root.place.side))
                source: root.character !== "" && root.height > 0 ? MoxelPictures.picture("Moxel/Characters", root.character) : ""
                sourceSize: Qt.size(step, step)
                smooth: true
                mipmap: true
                opacity: root.character === "" ? 0 : 1
                Behavior on opacity {
                    enabled: root.lookAnimated
                    NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeOut }
                }
                Behavior on x { enabled: root.placeAnimated; NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
                Behavior on y { enabled: root.placeAnimated; NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
                Behavior on rotation { enabled: root.placeAnimated; NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            }
        }
    }
}
