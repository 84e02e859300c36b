import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The warning pop-up and the first sign-in video per audience of the
// environment. Saving asks first.
Item {
    id: root
    objectName: "adminOnboardingScreen"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    // The administration's back button: unsaved settings are asked about
    // first; nothing happens while a save or load runs.
    function requestBack() { if (root.model) root.model.close() }

    Connections {
        target: root.model
        function onLeave() { root.admin.back() }
    }

    ScrollView {
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        visible: root.model !== null

        ColumnLayout {
            width: Math.min(760, root.width - 32)
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: root.t("ADMIN.WAARSCHUWINGEN.TITLE")
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                }
                Button {
                    objectName: "adminOnboardingClose"
                    visible: root.model && root.model.dirty
                    enabled: root.model && !root.model.busy
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.close()
                }
                Button {
                    objectName: "adminOnboardingSave"
                    visible: root.model && root.model.loaded
                    text: root.t("COMMON.SAVE")
                    enabled: root.model && root.model.canSave
                    onClicked: root.model.askSave()
                }
            }
            RowLayout {
                objectName: "adminOnboardingConfirm"
                visible: root.model && root.model.saveAsked
                Label { text: root.t("ADMIN.WAARSCHUWINGEN.TITLE"); font.bold: true; Layout.fillWidth: true }
                Button { objectName: "adminOnboardingConfirmSave"; text: root.t("COMMON.SAVE"); onClicked: root.model.save() }
                Button { objectName: "adminOnboardingCancelSave"; text: root.t("COMMON.CANCEL"); onClicked: root.model.cancelSave() }
            }
            RowLayout {
                visible: root.model && root.model.leaveAsked
                Label { text: root.t("GROUP_PAGE.AI_POLICY.UNSAVED"); Layout.fillWidth: true; wrapMode: Text.Wrap }
                Button { objectName: "adminOnboardingDiscard"; text: root.t("COMMON.CLOSE"); onClicked: root.model.confirmLeave() }
                Button { objectName: "adminOnboardingStay"; text: root.t("COMMON.CANCEL"); onClicked: root.model.stay() }
            }
            BusyIndicator {
                visible: root.model && root.model.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "adminOnboardingLoadError"
                Layout.fillWidth: true
                visible: root.model && root.model.loadError.length > 0
                text: root.model ? root.model.loadError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "adminOnboardingRetry"
                visible: root.model && !root.model.loaded && !root.model.loading
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.load()
            }
            Label {
                objectName: "adminOnboardingReadOnly"
                visible: root.model && root.model.loaded && !root.model.canEdit && !root.model.busy
                text: root.t("ADMIN.AI_POLICY.READ_ONLY")
                color: Theme.secondaryText
            }

            ColumnRepeater {
                spacing: 12
                model: root.model ? root.model.sections : []
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 6
                    enabled: root.model && root.model.canEdit

                    Label { text: section.modelData.title; font.bold: true; font.pixelSize: 16; Layout.topMargin: 8 }
                    Label {
                        Layout.fillWidth: true
                        text: section.modelData.description
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Label { text: section.modelData.textLabel; font.pixelSize: 12; color: Theme.secondaryText }
                    TextBox {
                        objectName: "adminOnboardingText_" + section.modelData.audience
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(12, Math.max(4, lineCount)) * 20 + 16
                        wrapMode: TextEdit.Wrap
                        text: section.modelData.text
                        onTextChanged: if (activeFocus) root.model.setText(section.modelData.audience, text)
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.t("ADMIN.WAARSCHUWINGEN.POPUP_HINT")
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Label { text: root.t("ADMIN.WAARSCHUWINGEN.FREQUENTIE_LABEL") }
                        ComboBox {
                            objectName: "adminOnboardingFrequency_" + section.modelData.audience
                            implicitWidth: 220
                            textRole: "label"
                            valueRole: "value"
                            model: root.model ? root.model.frequencies : []
                            currentIndex: section.modelData.frequency === "eenmalig" ? 0 : (section.modelData.periodic ? 1 : -1)
                            onActivated: root.model.setFrequency(section.modelData.audience, currentValue)
                        }
                    }
                    ColumnLayout {
                        visible: section.modelData.periodic
                        Layout.fillWidth: true
                        Label { text: root.t("ADMIN.WAARSCHUWINGEN.INTERVAL_LABEL"); font.pixelSize: 12; color: Theme.secondaryText }
                        TextField {
                            objectName: "adminOnboardingInterval_" + section.modelData.audience
                            implicitWidth: 120
                            text: section.modelData.interval
                            onTextEdited: root.model.setInterval(section.modelData.audience, text)
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.t("ADMIN.WAARSCHUWINGEN.INTERVAL_HINT")
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                    RowLayout {
                        Label { text: root.t("ADMIN.WAARSCHUWINGEN.REQUIRED_VIDEO_LABEL") }
                        ComboBox {
                            objectName: "adminOnboardingVideo_" + section.modelData.audience
                            implicitWidth: 320
                            textRole: "label"
                            valueRole: "value"
                            model: section.modelData.videoRows
                            currentIndex: section.modelData.videoIndex
                            onActivated: root.model.setVideo(section.modelData.audience, currentValue)
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.t("ADMIN.WAARSCHUWINGEN.REQUIRED_VIDEO_HINT")
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "adminOnboardingVideoLink_" + section.modelData.audience
                        visible: section.modelData.videoLink.length > 0
                        text: "<a href=\"" + section.modelData.videoLink + "\">" + root.t("ADMIN.WAARSCHUWINGEN.WATCH_VIDEO") + "</a>"
                        textFormat: Text.RichText
                        onLinkActivated: function(link) { WebLinks.open(link) }
                    }
                }
            }
        }
    }
}
