import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The support page as one grouped form: the help texts with the way into a
// new chat for everyone; for staff the known incidents and the ticket
// form, which is disabled while a ticket is being sent. The incidents load
// each time the page comes on screen.
Item {
    id: screen
    objectName: "supportScreen"
    required property QtObject model
    // Whether the incident history is open; kept while the page lives.
    property bool showsHistory: false

    Component.onCompleted: screen.model.loadIncidents()

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    ScrollView {
        id: scroll
        objectName: "supportScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: Math.max(24, (scroll.availableWidth - width) / 2)
            width: Math.min(scroll.availableWidth - 48, 720)
            spacing: 18

            Item { implicitHeight: 8 }

            Label {
                objectName: "supportTitle"
                text: L10n.t("SHARED.SUPPORT.TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize + 4
                font.bold: true
            }

            // Help, for everyone.
            SupportGroup {
                objectName: "supportHelp"
                title: L10n.t("SHARED.SUPPORT.SUBTITLE")
                Layout.fillWidth: true

                Label {
                    objectName: "supportHelpText"
                    Layout.fillWidth: true
                    visible: screen.model.isLearner
                    text: L10n.t("SHARED.SUPPORT.LEARNER_HELP")
                    wrapMode: Text.Wrap
                    color: Theme.text
                }
                Label {
                    Layout.fillWidth: true
                    text: screen.model.isLearner ? L10n.t("SHARED.SUPPORT.LEARNER_CHAT_HELP") : L10n.t("SHARED.SUPPORT.CHAT_HELP")
                    wrapMode: Text.Wrap
                    color: Theme.text
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "supportOpenChat"
                        contentItem: RowLayout {
                            spacing: 6
                            Icon { name: "bubble.left"; size: 14; color: Theme.text }
                            Label { text: L10n.t("SHARED.SUPPORT.OPEN_CHAT"); color: Theme.text }
                        }
                        onClicked: screen.model.openChat()
                    }
                }
            }

            IncidentSection {
                visible: screen.model.isStaff
                Layout.fillWidth: true
                model: screen.model
                showsHistory: screen.showsHistory
                onHistoryToggled: screen.showsHistory = !screen.showsHistory
            }

            TicketSection {
                visible: screen.model.isStaff
                enabled: !screen.model.submitting
                Layout.fillWidth: true
                model: screen.model
            }

            Item { implicitHeight: 16 }
        }
    }
}
