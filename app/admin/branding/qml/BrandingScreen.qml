import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// The house style of the tenant or of one school: the identity fields with
// their colour swatches, the school-branding switch of the tenant, the
// light and dark preview cards with their contrast lines, save and reset
// behind a confirmation, and the question before leaving unsaved edits.
Item {
    id: root
    objectName: "brandingScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    // The administration's back button: unsaved edits ask first.
    function requestBack() {
        if (root.model)
            root.model.close()
        else
            root.admin.back()
    }

    Connections {
        target: root.model
        function onConfirmationChanged() {
            if (root.model.confirmation.length > 0)
                confirmDialog.open()
            else
                confirmDialog.close()
            if (root.model.leaveAsked)
                leaveDialog.open()
            else
                leaveDialog.close()
        }
        function onUploadChanged() {
            if (root.model.choosingUpload)
                logoPicker.active ? logoPicker.item.open() : (logoPicker.active = true)
        }
    }

    // The chooser of a logo file, made on its first use.
    Loader {
        id: logoPicker
        objectName: "brandingLogoPickerLoader"
        active: false
        sourceComponent: Component {
            FileDialog {
                objectName: "brandingLogoPicker"
                title: root.t("BRANDING.UPLOAD_LOGO")
                nameFilters: [root.t("BRANDING.UPLOAD_LOGO") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff *.heic *.svg)"]
                onAccepted: root.model.importLogoFile(selectedFile)
                onRejected: root.model.cancelUpload()
            }
        }
        onLoaded: item.open()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 10
            enabled: root.model !== null && !root.model.busy

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "brandingTitle"
                    Layout.fillWidth: true
                    visible: root.model !== null && root.model.hasTarget
                    text: root.model ? root.model.title : ""
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    color: Theme.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Button {
                    objectName: "brandingClose"
                    visible: root.model !== null && root.model.dirty
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.close()
                }
            }
            BusyIndicator {
                visible: root.model !== null && root.model.busy
                running: visible
            }
            Label {
                objectName: "brandingError"
                Layout.fillWidth: true
                visible: root.model !== null && root.model.error.length > 0
                text: root.model ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Label {
                objectName: "brandingReadOnly"
                Layout.fillWidth: true
                visible: root.model !== null && root.model.hasTarget && !root.model.canEdit
                text: root.t("BRANDING.READ_ONLY")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "brandingRetry"
                visible: root.model !== null && !root.model.hasTarget && !root.model.busy
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.load()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: root.model !== null && root.model.hasTarget
                spacing: 6

                ColumnRepeater {
                    spacing: 6
                    model: root.model ? root.model.fields : []
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            Layout.preferredWidth: 220
                            text: modelData.label
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        TextField {
                            objectName: "brandingField_" + modelData.key
                            Layout.fillWidth: true
                            text: modelData.value
                            enabled: root.model.canEdit
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            onTextEdited: root.model.setValue(modelData.key, text)
                        }
                        Item {
                            Layout.preferredWidth: 26
                            Layout.preferredHeight: 26
                            Rectangle {
                                readonly property string swatch: root.model && root.model.swatches[modelData.key]
                                                                 ? root.model.swatches[modelData.key] : ""
                                objectName: "brandingSwatch_" + modelData.key
                                anchors.fill: parent
                                radius: 13
                                visible: swatch.length > 0
                                color: swatch.length > 0 ? swatch : "transparent"
                                border.color: Theme.separator
                                Accessible.ignored: true
                            }
                        }
                    }
                }
                Button {
                    objectName: "brandingDetect"
                    text: root.t("BRANDING.DETECT")
                    enabled: root.model !== null && root.model.canDetect
                    onClicked: root.model.detect()
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.model ? root.model.warnings : []
                    delegate: Label {
                        required property var modelData
                        required property int index
                        objectName: "brandingWarning_" + index
                        Layout.fillWidth: true
                        text: modelData
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
                Label {
                    visible: root.model !== null && root.model.isSchool
                    Layout.fillWidth: true
                    text: root.t("BRANDING.INHERIT_HINT")
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Switch {
                    objectName: "brandingAllowSchools"
                    visible: root.model !== null && !root.model.isSchool
                    enabled: root.model !== null && root.model.canEdit
                    text: root.model ? root.t(root.model.allowSchoolBrandingKey) : ""
                    checked: root.model ? root.model.allowSchoolBranding : false
                    onToggled: root.model.allowSchoolBranding = checked
                }

                // The logo uploads and the dark logo's transparency.
                RowLayout {
                    visible: root.model !== null && root.model.canEdit
                    Layout.topMargin: 8
                    spacing: 6
                    Button {
                        objectName: "brandingUploadLight"
                        text: root.t("BRANDING.LOGO_LIGHT_BG")
                        onClicked: root.model.chooseUpload("light")
                    }
                    Button {
                        objectName: "brandingUploadDark"
                        text: root.t("BRANDING.LOGO_DARK_BG")
                        onClicked: root.model.chooseUpload("dark")
                    }
                    Label {
                        text: root.t("BRANDING.UPLOAD_LOGO")
                        font.pixelSize: 12
                        color: Theme.secondaryText
                    }
                }
                Switch {
                    objectName: "brandingLogoTransparent"
                    enabled: root.model !== null && root.model.canEdit
                    text: root.t("BRANDING.LOGO_TRANSPARENCY")
                    checked: root.model ? root.model.darkLogoTransparent : false
                    onToggled: root.model.darkLogoTransparent = checked
                }

                // The logo proposals.
                Label {
                    text: root.t("BRANDING.LOGO_PROPOSALS")
                    font.bold: true
                    color: Theme.text
                    Layout.topMargin: 8
                    visible: root.model !== null && root.model.logoRows.length > 0
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.model ? root.model.logoRows : []
                    delegate: ColumnLayout {
                        id: logo
                        required property var modelData
                        required property int index
                        objectName: "brandingLogo_" + index
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            text: logo.modelData.origin
                            color: Theme.text
                        }
                        RowLayout {
                            visible: logo.modelData.showsPreview
                            spacing: 0
                            Accessible.name: root.t("BRANDING.PREVIEW")
                            RowRepeater {
                                spacing: 0
                                model: logo.modelData.preview.length > 0 ? ["#ffffff", "#000000"] : []
                                delegate: Rectangle {
                                    required property string modelData
                                    implicitWidth: 196
                                    implicitHeight: 126
                                    color: modelData
                                    Image {
                                        objectName: "brandingLogoImage_" + logo.index
                                        anchors.fill: parent
                                        anchors.margins: 8
                                        fillMode: Image.PreserveAspectFit
                                        source: logo.modelData.preview
                                    }
                                }
                            }
                            Label {
                                visible: logo.modelData.preview.length === 0 && logo.modelData.previewFailed
                                text: root.t("BRANDING.LOGO_LOAD_ERROR")
                                color: Theme.secondaryText
                            }
                            BusyIndicator {
                                visible: logo.modelData.preview.length === 0 && !logo.modelData.previewFailed
                                running: visible
                            }
                        }
                        ColumnRepeater {
                            spacing: 4
                            model: logo.modelData.warnings
                            delegate: Label {
                                required property string modelData
                                text: modelData
                                font.pixelSize: 12
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        Label {
                            objectName: "brandingLogoSelectedLight_" + logo.index
                            visible: logo.modelData.selectedLight
                            text: root.t("BRANDING.LOGO_SELECTED_LIGHT")
                            color: Theme.success
                        }
                        Label {
                            objectName: "brandingLogoSelectedDark_" + logo.index
                            visible: logo.modelData.selectedDark
                            text: root.t("BRANDING.LOGO_SELECTED_DARK")
                            color: Theme.success
                        }
                        RowLayout {
                            visible: root.model !== null && root.model.canEdit
                            spacing: 6
                            RowRepeater {
                                spacing: 6
                                model: ["light", "dark", "both"]
                                delegate: Button {
                                    required property string modelData
                                    objectName: "brandingLogoUse_" + modelData + "_" + logo.index
                                    text: root.t("BRANDING.LOGO_USE_" + modelData.toUpperCase())
                                    enabled: logo.modelData.useEnabled
                                    onClicked: root.model.useLogo(logo.index, modelData)
                                }
                            }
                        }
                        RowLayout {
                            visible: root.model !== null && root.model.canEdit
                            spacing: 6
                            Button {
                                objectName: "brandingLogoPrepare_" + logo.index
                                visible: logo.modelData.canPrepare
                                text: root.t("BRANDING.LOGO_PREPARE")
                                onClicked: root.model.prepareLogo(logo.index)
                            }
                            Button {
                                objectName: "brandingLogoDownload_" + logo.index
                                text: root.t("BRANDING.LOGO_DOWNLOAD")
                                onClicked: root.model.downloadLogo(logo.index)
                            }
                        }
                    }
                }
                Label {
                    text: root.t("BRANDING.PREVIEW")
                    font.bold: true
                    color: Theme.text
                    Layout.topMargin: 8
                }
                ColumnRepeater {
                    spacing: 6
                    model: 2
                    delegate: ColumnLayout {
                        id: preview
                        required property int index
                        readonly property var look: root.model ? (index === 0 ? root.model.light : root.model.dark) : ({})
                        Layout.fillWidth: true
                        spacing: 4
                        Rectangle {
                            objectName: index === 0 ? "brandingCardLight" : "brandingCardDark"
                            Layout.fillWidth: true
                            implicitHeight: samples.implicitHeight + 24
                            radius: 12
                            color: preview.look.background || "transparent"
                            ColumnLayout {
                                id: samples
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: 12
                                spacing: 12
                                Label {
                                    text: preview.look.title || ""
                                    font.bold: true
                                    font.pixelSize: 17
                                    color: preview.look.titleColor || Theme.text
                                    textFormat: Text.PlainText
                                }
                                Label {
                                    text: root.t("BRANDING.TEXT_SAMPLE")
                                    color: preview.look.text || Theme.text
                                }
                                Label {
                                    text: root.t("BRANDING.LINK_SAMPLE")
                                    font.underline: true
                                    color: preview.look.primary || Theme.text
                                }
                                Rectangle {
                                    implicitWidth: buttonText.implicitWidth + 16
                                    implicitHeight: buttonText.implicitHeight + 16
                                    radius: 8
                                    color: preview.look.accent || "transparent"
                                    Label {
                                        id: buttonText
                                        anchors.centerIn: parent
                                        text: root.t("BRANDING.BUTTON_TEXT")
                                        color: preview.look.onAccent || Theme.text
                                    }
                                }
                            }
                        }
                        Label {
                            objectName: preview.index === 0 ? "brandingContrastLight" : "brandingContrastDark"
                            visible: preview.look.hasContrast === true
                            text: preview.look.contrast || ""
                            font.pixelSize: 12
                            color: Theme.text
                        }
                    }
                }

                RowLayout {
                    visible: root.model !== null && root.model.canEdit
                    spacing: 8
                    Layout.topMargin: 8
                    Layout.bottomMargin: 16
                    Button {
                        objectName: "brandingSave"
                        text: root.t("COMMON.SAVE")
                        enabled: root.model !== null && root.model.canSave
                        onClicked: root.model.askSave()
                    }
                    Button {
                        objectName: "brandingReset"
                        text: root.t("BRANDING.RESET_DEFAULTS")
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        onClicked: root.model.askReset()
                    }
                }
            }
        }
    }

    // The downloaded logo: looked at, saved elsewhere, or closed (the
    // temporary file goes then).
    Rectangle {
        objectName: "brandingDownload"
        anchors.fill: parent
        visible: root.model !== null && root.model.downloadUrl.toString().length > 0
        color: Theme.window
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            RowLayout {
                Button {
                    objectName: "brandingDownloadSave"
                    text: root.t("BRANDING.LOGO_SAVE_AS")
                    onClicked: saveAs.active ? saveAs.item.open() : (saveAs.active = true)
                }
                Button {
                    objectName: "brandingDownloadClose"
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.clearDownload()
                }
            }
            Image {
                Layout.fillWidth: true
                Layout.fillHeight: true
                fillMode: Image.PreserveAspectFit
                source: root.model ? root.model.downloadUrl : ""
            }
        }
    }
    // The chooser of where a downloaded logo goes, made on its first use.
    Loader {
        id: saveAs
        active: false
        sourceComponent: Component {
            FileDialog {
                objectName: "brandingDownloadPicker"
                fileMode: FileDialog.SaveFile
                onAccepted: root.model.saveDownloadAs(selectedFile)
            }
        }
        onLoaded: item.open()
    }

    Dialog {
        id: confirmDialog
        objectName: "brandingConfirm"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.model ? root.model.confirmationTitle : ""
        onClosed: if (root.model && root.model.confirmation.length > 0) root.model.cancelConfirmation()
        contentItem: Label {
            text: root.model ? root.model.confirmationMessage : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "brandingConfirmYes"
                text: root.t("COMMON.YES")
                onClicked: root.model.confirm()
            }
            Button {
                objectName: "brandingConfirmCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: leaveDialog
        objectName: "brandingLeave"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.t("GROUP_PAGE.AI_POLICY.UNSAVED")
        onClosed: if (root.model && root.model.leaveAsked) root.model.cancelLeave()
        footer: DialogButtonBox {
            Button {
                objectName: "brandingLeaveClose"
                text: root.t("COMMON.CLOSE")
                onClicked: root.model.leave()
            }
            Button {
                objectName: "brandingLeaveCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
