import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// The editor of one news item over the news list: the toolbar (cancel,
// save), the editor's own error with its retry, then the texts, order,
// date, category, tags and status; the image (chosen or uploaded, with its
// preview), the link type and video; the audience; the body's preview; and
// the translations per language with the automatic translation.
Rectangle {
    id: root
    objectName: "newsEditor"
    property var admin: null
    property var editor: null

    color: Theme.window

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function value(key) {
        return root.editor && root.editor.values[key] !== undefined ? root.editor.values[key] : ""
    }
    readonly property bool idle: root.editor !== null && !root.editor.loading && !root.editor.busy

    FileDialog {
        id: photoPicker
        title: root.t("ADMIN.NIEUWS.DIALOG.SELECT_IMAGE")
        nameFilters: ["*.png *.jpg *.jpeg *.heic *.webp *.gif"]
        onAccepted: root.editor.uploadImage(selectedFile)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "newsEditorCancel"
                text: root.t("COMMON.CANCEL")
                enabled: root.idle
                onClicked: root.editor.cancel()
            }
            Label {
                Layout.fillWidth: true
                text: root.editor ? root.editor.heading : ""
                font.bold: true
                font.pixelSize: 16
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Button {
                objectName: "newsEditorSave"
                text: root.t("ADMIN.NIEUWS.DIALOG.SAVE")
                enabled: root.editor !== null && root.editor.canSave
                onClicked: root.editor.save()
            }
        }
        BusyIndicator {
            visible: root.editor !== null && (root.editor.loading || root.editor.busy)
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root.editor !== null && root.editor.error.length > 0
            Label {
                objectName: "newsEditorError"
                Layout.fillWidth: true
                text: root.editor ? root.editor.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Button {
                objectName: "newsEditorRetry"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: root.editor !== null && !root.editor.busy
                onClicked: root.editor.load()
            }
        }

        ScrollView {
            id: scroll
            objectName: "newsEditorScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.editor !== null && !root.editor.loading
            enabled: root.idle
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 6

                // --- texts
                ColumnRepeater {
                    spacing: 6
                    model: root.editor ? root.editor.textFields : []
                    delegate: ColumnLayout {
                        id: field
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: field.modelData.label
                            color: Theme.secondaryText
                            font.pixelSize: 11
                        }
                        TextField {
                            objectName: "newsField_" + field.modelData.key
                            visible: !field.modelData.multiLine
                            Layout.fillWidth: true
                            text: root.value(field.modelData.key)
                            onTextEdited: root.editor.setText(field.modelData.key, text)
                        }
                        TextArea {
                            objectName: "newsArea_" + field.modelData.key
                            visible: field.modelData.multiLine
                            Layout.fillWidth: true
                            Layout.preferredHeight: 64
                            wrapMode: TextEdit.Wrap
                            background: Rectangle {
                                color: Theme.surface
                                border.color: Theme.separator
                                radius: Theme.radius
                            }
                            text: root.value(field.modelData.key)
                            onTextChanged: if (activeFocus && text !== root.value(field.modelData.key))
                                               root.editor.setText(field.modelData.key, text)
                        }
                    }
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 8
                    Label { text: root.t("ADMIN.NIEUWS.DIALOG.ORDER_NUMBER"); color: Theme.secondaryText }
                    TextField {
                        objectName: "newsOrder"
                        Layout.fillWidth: true
                        text: root.value("order")
                        validator: RegularExpressionValidator { regularExpression: /-?[0-9]{0,16}/ }
                        onTextEdited: root.editor.setOrder(text)
                    }
                    Label { text: root.t("ADMIN.NIEUWS.DIALOG.DATE"); color: Theme.secondaryText }
                    TextField {
                        objectName: "newsDate"
                        Layout.fillWidth: true
                        placeholderText: "2026-03-05"
                        text: root.value("datum")
                        onTextEdited: root.editor.setDate(text)
                    }
                    Label { text: root.t("ADMIN.NIEUWS.DIALOG.CATEGORY"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "newsCategory"
                        Layout.fillWidth: true
                        model: root.editor ? root.editor.categories : []
                        currentIndex: root.editor ? root.editor.categories.indexOf(root.value("categorie")) : -1
                        onActivated: root.editor.setText("categorie", currentText)
                    }
                    Label { text: root.t("ADMIN.NIEUWS.DIALOG.TAGS"); color: Theme.secondaryText }
                    TextField {
                        objectName: "newsTags"
                        Layout.fillWidth: true
                        text: root.value("tags")
                        onEditingFinished: root.editor.setTags(text)
                    }
                    Label { text: root.t("ADMIN.ADMIN_NEWS.STATUS"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "newsStatus"
                        Layout.fillWidth: true
                        model: root.editor ? root.editor.statuses : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: indexOfValue(root.value("_nativeStatus"))
                        onActivated: root.editor.setText("_nativeStatus", currentValue)
                    }
                }

                // --- image, link and video
                RowLayout {
                    Layout.fillWidth: true
                    Button {
                        objectName: "newsUploadImage"
                        text: root.t("ADMIN.NIEUWS.DIALOG.UPLOAD_IMAGE")
                        onClicked: photoPicker.open()
                    }
                    ComboBox {
                        objectName: "newsImage"
                        Layout.fillWidth: true
                        model: root.editor ? root.editor.images : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: indexOfValue(root.value("beeld"))
                        onActivated: root.editor.setText("beeld", currentValue)
                    }
                }
                Image {
                    objectName: "newsPreviewImage"
                    visible: root.editor !== null && root.editor.previewSource.length > 0
                    source: root.editor ? root.editor.previewSource : ""
                    Layout.preferredHeight: visible ? 160 : 0
                    Layout.fillWidth: true
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignLeft
                }
                RowLayout {
                    visible: root.editor !== null && root.editor.previewError.length > 0
                    Label {
                        text: root.editor ? root.editor.previewError : ""
                        color: Theme.danger
                        textFormat: Text.PlainText
                    }
                    Button {
                        objectName: "newsPreviewRetry"
                        text: root.t("DOCUMENT_PREVIEW.RETRY")
                        onClicked: root.editor.retryPreview()
                    }
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 8
                    Label { text: root.t("ADMIN.NIEUWS.DIALOG.LINK"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "newsLinkType"
                        Layout.fillWidth: true
                        model: root.editor ? root.editor.linkTypes : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: indexOfValue(root.value("linkType"))
                        onActivated: root.editor.setText("linkType", currentValue)
                    }
                    Label {
                        visible: root.value("linkType") === "video"
                        text: root.t("SHARED.EDIT_KNOWLEDGE_BASE.SELECT_VIDEO")
                        color: Theme.secondaryText
                    }
                    ComboBox {
                        objectName: "newsVideo"
                        visible: root.value("linkType") === "video"
                        Layout.fillWidth: true
                        model: root.editor ? root.editor.videos : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: indexOfValue(root.value("videoReference"))
                        onActivated: root.editor.setText("videoReference", currentValue)
                    }
                }

                // --- audience
                RowLayout {
                    CheckBox {
                        objectName: "newsEmployees"
                        text: root.admin ? root.admin.editionText("ADMIN.NIEUWS.DIALOG.EMPLOYEE") : ""
                        checked: root.editor !== null && root.editor.values.medewerker === true
                        onToggled: root.editor.setFlag("medewerker", checked)
                    }
                    CheckBox {
                        objectName: "newsStudents"
                        visible: root.editor !== null && root.editor.showsStudents
                        text: root.t("ADMIN.NIEUWS.DIALOG.STUDENT")
                        checked: root.editor !== null && root.editor.values.leerling === true
                        onToggled: root.editor.setFlag("leerling", checked)
                    }
                    CheckBox {
                        objectName: "newsAdmins"
                        text: root.t("ADMIN.NIEUWS.DIALOG.ADMIN")
                        checked: root.editor !== null && root.editor.values.admin === true
                        onToggled: root.editor.setFlag("admin", checked)
                    }
                }

                // --- preview of the body
                Button {
                    id: previewToggle
                    objectName: "newsPreviewToggle"
                    checkable: true
                    text: root.t("BRANDING.PREVIEW")
                }
                Label {
                    visible: previewToggle.checked
                    Layout.fillWidth: true
                    text: root.value("beschrijving")
                    textFormat: Text.MarkdownText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    onLinkActivated: link => WebLinks.open(link)
                }

                // --- translations
                Label {
                    text: root.t("ADMIN.NIEUWS.DIALOG.TRANSLATIONS")
                    font.bold: true
                    color: Theme.text
                    Layout.topMargin: 8
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: root.t("SETTINGS.LANGUAGE"); color: Theme.secondaryText }
                    ComboBox {
                        objectName: "newsLanguage"
                        Layout.preferredWidth: 220
                        model: root.editor ? root.editor.languages : []
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: root.editor ? indexOfValue(root.editor.language) : -1
                        onActivated: root.editor.language = currentValue
                    }
                    Button {
                        objectName: "newsTranslate"
                        text: root.t("ADMIN.NIEUWS.DIALOG.AUTO_TRANSLATE_TOOLTIP")
                        onClicked: root.editor.autoTranslate()
                    }
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.editor ? root.editor.translationFields : []
                    delegate: ColumnLayout {
                        id: translated
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: translated.modelData.label
                            color: Theme.secondaryText
                            font.pixelSize: 11
                        }
                        TextField {
                            objectName: "newsTranslation_" + translated.modelData.key
                            visible: !translated.modelData.multiLine
                            Layout.fillWidth: true
                            text: translated.modelData.text
                            onTextEdited: root.editor.setTranslation(translated.modelData.key, text)
                        }
                        TextArea {
                            objectName: "newsTranslationArea_" + translated.modelData.key
                            visible: translated.modelData.multiLine
                            Layout.fillWidth: true
                            Layout.preferredHeight: 64
                            wrapMode: TextEdit.Wrap
                            background: Rectangle {
                                color: Theme.surface
                                border.color: Theme.separator
                                radius: Theme.radius
                            }
                            text: translated.modelData.text
                            onTextChanged: if (activeFocus && text !== translated.modelData.text)
                                               root.editor.setTranslation(translated.modelData.key, text)
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: discardDialog
        objectName: "newsDiscardDialog"
        anchors.centerIn: parent
        width: Math.min(400, root.width - 40)
        modal: true
        visible: root.editor !== null && root.editor.discardAsked
        title: root.t("GROUP_PAGE.AI_POLICY.UNSAVED")
        onRejected: if (root.editor && root.editor.discardAsked) root.editor.keepEditing()
        footer: DialogButtonBox {
            Button {
                objectName: "newsDiscardConfirm"
                text: root.t("COMMON.CLOSE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.editor.confirmDiscard()
            }
            Button {
                objectName: "newsDiscardCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
