import QtQuick
import AmberMoxel.Kit
import "../../CompanyPage/qml"
import "../../MainView/qml"

// "Your company": who set this computer up with its admins and when the team data last arrived,
// the links to the admin page and to how team templates work; then what the company shares: its
// team packs ("See them"), the counting of team templates, and the policy as pills.
TopicCard {
    id: card
    objectName: "company-card"
    section: 1
    model: app
    preview: Component {
        Column {
            objectName: "company-preview"
            visible: companyCard !== null && companyCard.present
            spacing: 10
            width: parent ? parent.width : 500
            Accessible.role: Accessible.Grouping
            Accessible.name: companyCard ? companyCard.org : ""
            Row {
                spacing: 12
                width: parent.width
                CompanyMark { id: mark; name: companyCard ? companyCard.org : ""; size: 42; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: orgName
                    text: companyCard ? companyCard.org : ""
                    font: Kit.serif(24)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "company-updated"
                    visible: text.length > 0
                    width: parent.width - mark.width - orgName.width - 24
                    horizontalAlignment: Text.AlignRight
                    text: companyCard ? companyCard.updated : ""
                    font: Kit.systemFont(13)
                    color: Colours.inkNote
                    elide: Text.ElideLeft
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            // Selectable, so that the company's or an admin's name can be copied; lines of 20.
            Item {
                id: setUp
                objectName: "company-set-up"
                readonly property string text: companyCard ? companyCard.setUp : ""
                width: parent.width
                implicitHeight: setUpText.implicitHeight
                TextEdit {
                    id: setUpText
                    objectName: "set-up-text"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.RichText
                    text: "<p style=\"line-height:20px; margin:0\">" + setUp.text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") + "</p>"
                    font: Kit.systemFont(13.5)
                    color: Colours.inkNote
                    Accessible.role: Accessible.StaticText
                    Accessible.name: setUp.text
                }
            }
            Row {
                spacing: 18
                WebLink { title: "Admin page"; url: companyCard ? companyCard.adminPage : "" }
                WebLink { title: "How team templates work"; url: companyCard ? companyCard.howTeamsWork : "" }
            }
        }
    }

    TopicGroup {
        visible: companyCard !== null && companyCard.present
        name: "Shared by " + (companyCard ? companyCard.org : "")
        width: card.width
        TopicRow {
            objectName: "team-templates-row"
            width: parent ? parent.width : 480
            title: "Team templates"
            detail: companyCard ? companyCard.teamTemplates : ""
            BrandButton {
                objectName: "see-them"
                visible: companyCard !== null && companyCard.hasTeam
                text: "See them"
                kind: 1
                size: 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (companyCard) companyCard.seeThem()
            }
        }
        TeamCountsRows {
            objectName: "team-counts"
            width: parent ? parent.width : 480
            counts: teamCounts
        }
        Item {
            objectName: "policy-row"
            width: parent ? parent.width : 480
            implicitHeight: Math.max(policyText.implicitHeight, pills.visible ? pills.implicitHeight : 0) + 32
            height: implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: policyTitle.text + ". " + policyDetail.text + (companyCard && companyCard.hasPolicy ? ". " + companyCard.pills.join(", ") : "")
            Column {
                id: policyText
                x: 20
                y: 16
                width: Math.max(160, parent.width - 40 - 16 - pills.width)
                ParagraphText {
                    id: policyTitle
                    width: parent.width
                    text: "Set by " + (companyCard ? companyCard.org : "") + " IT"
                    font: Kit.systemFont(13.5, Font.Medium)
                    color: Colours.ink
                    lineHeightPoints: 20
                }
                TopicDetail {
                    id: policyDetail
                    width: parent.width
                    text: companyCard && companyCard.hasPolicy ? "You can\u2019t change these here" : "Nothing yet: everything is on."
                }
            }
            Flow {
                id: pills
                objectName: "policy-pills"
                visible: companyCard !== null && companyCard.hasPolicy
                // The pills wrap within this width; their widest line ends at the row's margin.
                x: parent.width - 20 - Math.min(width, childrenRect.width)
                y: 16
                width: Math.min(420, parent.width - 40 - 160 - 16)
                spacing: 8
                Repeater {
                    model: companyCard ? companyCard.pills : []
                    delegate: SettingsPill {
                        required property string modelData
                        text: modelData
                        fill: Colours.inkTint(0.07, Colours.look)
                        color: Colours.ink2
                    }
                }
            }
        }
    }
}
