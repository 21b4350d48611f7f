import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The About window: a fixed 340 × 420 window on the desk. Reads `about`; closing only hides it.
Window {
    id: root
    objectName: "about-window"
    title: "About Amber Moxel"
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 340
    height: 420
    minimumWidth: 340
    maximumWidth: 340
    minimumHeight: 420
    maximumHeight: 420
    color: Colours.desk

    DeskBackground { anchors.fill: parent }

    // The mascot, the name and version, the build line and the first links from the top; the
    // maker line, the second links and the copyright from the bottom; the space between them
    // gives way.
    Column {
        id: top
        objectName: "about-content"
        x: 24
        y: 52
        width: root.width - 48
        spacing: 0

        MoxelBrand {
            objectName: "about-mascot"
            side: 96
            wearing: about ? about.wearing : "AppIcon"
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Item { width: 1; height: 8 }
        Column {
            objectName: "about-title"
            width: parent.width
            spacing: 4
            Accessible.role: Accessible.Heading
            Accessible.name: about ? about.titleLabel : ""
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Amber Moxel"
                font: Kit.tracked(Kit.serif(26), -0.39)
                color: Colours.ink
                Accessible.ignored: true
            }
            Text {
                objectName: "about-version"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: about ? about.versionLine : ""
                font: Kit.systemFont(12.5)
                color: Colours.inkNote
                Accessible.ignored: true
            }
        }

        Item { width: 1; height: 8; visible: buildLine.visible }
        Text {
            id: buildLine
            objectName: "about-build-line"
            visible: !!about && about.showsBuildLine
            anchors.horizontalCenter: parent.horizontalCenter
            text: about && about.copied ? "Copied" : (about ? about.buildLine : "")
            font: Kit.monoFont(11)
            color: buildHover.hovered || (about && about.copied) ? Colours.ink2 : Colours.ink3
            Accessible.role: Accessible.Button
            Accessible.name: "Copy build details"
            Accessible.description: about ? about.buildLine : ""
            Accessible.onPressAction: about.copyBuildDetails()
            HoverHandler { id: buildHover }
            TapHandler { onTapped: about.copyBuildDetails() }
            Hand { }
            ToolTipText { shown: buildHover.hovered; text: "Copy the version and commit, for a bug report" }
        }

        Item { width: 1; height: 32 }
        Row {
            objectName: "about-links"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            BrandButton {
                objectName: "about-website"
                text: "Website"
                kind: 1
                size: 2
                onClicked: about.openWebsite()
            }
            BrandButton {
                objectName: "about-support"
                text: "Contact Support"
                kind: 0
                size: 2
                onClicked: about.contactSupport()
                HoverHandler { id: supportHover }
                ToolTipText { shown: supportHover.hovered; text: "Opens the support page with your version filled in" }
            }
        }

    }

    Column {
        objectName: "about-foot"
        x: 24
        width: root.width - 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        spacing: 0

        Rectangle {
            width: parent.width
            height: 1
            color: Colours.hairlineAt(0.1, Colours.look)
        }
        Item { width: 1; height: 16 }

        Item {
            id: madeBy
            objectName: "about-made-by"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: makerRow.implicitWidth
            implicitHeight: makerRow.implicitHeight
            scale: makerTap.pressed ? 0.97 : 1
            Accessible.role: Accessible.Link
            Accessible.name: "Made by " + (about ? about.maker : "")
            Accessible.description: "Opens in your browser"
            Accessible.onPressAction: about.openCompany()
            Row {
                id: makerRow
                spacing: 6
                Image {
                    visible: !!about && about.makerMark.toString() !== ""
                    source: about ? about.makerMark : ""
                    height: visible ? 30 : 0
                    width: visible ? implicitWidth * 30 / Math.max(1, implicitHeight) + 2 : 0
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Text {
                    text: "Made by"
                    font: Kit.systemFont(12.5)
                    color: Colours.ink3
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                // A template picture: the line's ink, copper under the pointer.
                Image {
                    id: wordmark
                    objectName: "about-wordmark"
                    visible: !!about && about.makerWordmark.toString() !== ""
                    source: visible ? "image://maker/wordmark/" + String(makerHover.hovered ? Colours.copper : Colours.ink).substring(1) : ""
                    height: visible ? 18 : 0
                    width: visible ? implicitWidth * 18 / Math.max(1, implicitHeight) : 0
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Text {
                    objectName: "about-maker"
                    visible: !wordmark.visible
                    text: about ? about.maker : ""
                    font: Kit.systemFont(17, Font.DemiBold)
                    color: makerHover.hovered ? Colours.copper : Colours.ink
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
            }
            HoverHandler { id: makerHover }
            TapHandler { id: makerTap; onTapped: about.openCompany() }
            Hand { }
            ToolTipText { shown: makerHover.hovered; text: about ? about.companyAddress : "" }
        }

        Item { width: 1; height: 14 }
        Row {
            objectName: "about-legal-links"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            CopperLink {
                objectName: "about-community"
                text: "Community"
                size: 12
                tooltip: "The community\u2019s templates and extensions, on GitHub"
                onClicked: about.openCommunity()
            }
            Text { text: "\u00b7"; font: Kit.systemFont(12); color: Colours.ink3; Accessible.ignored: true }
            CopperLink {
                objectName: "about-terms"
                text: "Terms"
                size: 12
                tooltip: "Amber Moxel\u2019s terms, on the website"
                onClicked: about.openTerms()
            }
            Text { visible: !!about && about.notices; text: "\u00b7"; font: Kit.systemFont(12); color: Colours.ink3; Accessible.ignored: true }
            CopperLink {
                objectName: "about-licences"
                visible: !!about && about.notices
                text: "Licences"
                size: 12
                tooltip: "What Amber Moxel is built on, and the licences of the models it downloads"
                onClicked: about.openLicences()
            }
        }

        Item { width: 1; height: 6 }
        Text {
            objectName: "about-copyright"
            anchors.horizontalCenter: parent.horizontalCenter
            text: about ? about.copyright : ""
            font: Kit.systemFont(11)
            color: Colours.ink3
        }
    }

    // Escape with no modifier closes the window, as its close button does.
    Shortcut { sequence: "Esc"; onActivated: root.hide() }

    onClosing: function (close) {
        close.accepted = false
        root.hide()
    }
}
