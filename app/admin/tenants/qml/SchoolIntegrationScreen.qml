import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A school's link to Somtoday or eduV: the settings with the discovery of
// the school's locations or units, the synchronisation buttons, and the
// runs with the changes of the chosen one. Save, sync and stop ask first.
Rectangle {
    id: root
    objectName: "schoolSystem"
    property var admin: null
    property var model: null
    readonly property var config: model ? model.config : ({})
    readonly property bool eduV: model ? model.eduV : false
    readonly property var somtodayEnvironments: ["acceptatie", "test", "productie"]
    readonly property var idTypes: ["DD_ID", "AS_ID", "V_ID", "OIE_CODE", "BP_ID"]
    radius: 10
    color: Theme.surface

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function indexOfValue(list, value) {
        for (let i = 0; list && i < list.length; ++i)
            if (list[i] === value)
                return i
        return -1
    }
    function indexOfId(list, value) {
        for (let i = 0; list && i < list.length; ++i)
            if (list[i].id === value)
                return i
        return -1
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "schoolSystemTitle"
                Layout.fillWidth: true
                text: root.model ? root.model.title : ""
                color: Theme.text
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
            }
            Button {
                objectName: "schoolSystemClose"
                enabled: root.model !== null && !root.model.busy
                text: root.t("COMMON.CLOSE")
                onClicked: root.model.close()
            }
        }
        Label {
            objectName: "schoolSystemSchool"
            text: root.model ? root.model.schoolName : ""
            color: Theme.text
            font.bold: true
            textFormat: Text.PlainText
        }
        BusyIndicator {
            objectName: "schoolSystemBusy"
            visible: root.model !== null && root.model.busy
            running: visible
            Layout.preferredHeight: 24
            Layout.preferredWidth: 24
        }
        Label {
            objectName: "schoolSystemError"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.error.length > 0
            text: root.model ? root.model.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 8
                enabled: root.model !== null && !root.model.busy

                // --- the settings
                Switch {
                    objectName: "schoolSystemEnabled"
                    text: root.t(root.eduV ? "EDUV.ENABLED" : "SOMTODAY.CONFIG.ENABLED")
                    checked: root.config.enabled === true
                    onToggled: root.model.setFlag("enabled", checked)
                }

                // Somtoday
                Label { visible: !root.eduV; text: root.t("SOMTODAY.CONFIG.ENVIRONMENT"); color: Theme.secondaryText }
                ComboBox {
                    id: environment
                    objectName: "schoolSystemEnvironment"
                    visible: !root.eduV
                    Layout.preferredWidth: 240
                    model: root.somtodayEnvironments
                    currentIndex: root.indexOfValue(root.somtodayEnvironments, root.config.environment)
                    onActivated: index => {
                        root.model.setText("environment", root.somtodayEnvironments[index])
                        currentIndex = Qt.binding(() => root.indexOfValue(root.somtodayEnvironments, root.config.environment))
                    }
                }
                Label { visible: !root.eduV; text: root.t("SOMTODAY.CONFIG.ORGANIZATION_UUID"); color: Theme.secondaryText }
                TextField {
                    objectName: "schoolSystemOrganization"
                    visible: !root.eduV
                    Layout.fillWidth: true
                    placeholderText: root.t("SOMTODAY.CONFIG.ORGANIZATION_UUID")
                    text: root.config.organizationUuid !== undefined ? root.config.organizationUuid : ""
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextEdited: root.model.setText("organizationUuid", text)
                }
                Label { visible: !root.eduV; text: root.t("SOMTODAY.CONFIG.VESTIGING_UUID"); color: Theme.secondaryText }
                TextField {
                    objectName: "schoolSystemLocation"
                    visible: !root.eduV
                    Layout.fillWidth: true
                    placeholderText: root.t("SOMTODAY.CONFIG.VESTIGING_UUID")
                    text: root.config.vestigingUuid !== undefined ? root.config.vestigingUuid : ""
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextEdited: root.model.setText("vestigingUuid", text)
                }

                // eduV
                Label { visible: root.eduV; text: root.t("EDUV.PARTNER"); color: Theme.secondaryText }
                ComboBox {
                    id: partner
                    objectName: "schoolSystemPartner"
                    visible: root.eduV
                    enabled: root.model !== null && !root.model.locked
                    Layout.preferredWidth: 240
                    model: root.model ? root.model.partners : []
                    textRole: "name"
                    currentIndex: root.indexOfId(root.model ? root.model.partners : [], root.config.partner)
                    onActivated: index => {
                        root.model.setText("partner", root.model.partners[index].id)
                        currentIndex = Qt.binding(() => root.indexOfId(root.model ? root.model.partners : [], root.config.partner))
                    }
                }
                Label { visible: root.eduV; text: root.t("EDUV.ORG_ID"); color: Theme.secondaryText }
                TextField {
                    objectName: "schoolSystemOrgId"
                    visible: root.eduV
                    enabled: root.model !== null && !root.model.locked
                    Layout.fillWidth: true
                    placeholderText: root.t("EDUV.ORG_ID")
                    text: root.config.orgId !== undefined ? root.config.orgId : ""
                    onTextEdited: root.model.setText("orgId", text)
                }
                Label { visible: root.eduV; text: root.t("EDUV.ORG_TYPE"); color: Theme.secondaryText }
                ComboBox {
                    objectName: "schoolSystemOrgType"
                    visible: root.eduV
                    enabled: root.model !== null && !root.model.locked
                    Layout.preferredWidth: 240
                    model: root.idTypes
                    currentIndex: root.indexOfValue(root.idTypes, root.config.orgIdType)
                    onActivated: index => {
                        root.model.setText("orgIdType", root.idTypes[index])
                        currentIndex = Qt.binding(() => root.indexOfValue(root.idTypes, root.config.orgIdType))
                    }
                }
                Switch {
                    objectName: "schoolSystemFilter"
                    visible: root.eduV
                    enabled: root.model !== null && !root.model.locked
                    text: root.t("EDUV.FILTER")
                    checked: root.config.filterByOrgId === true
                    onToggled: root.model.setFlag("filterByOrgId", checked)
                }

                // The discovery of the school's locations or units.
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "schoolSystemDiscover"
                        enabled: root.model !== null && root.model.canDiscover
                        text: root.t("EDUV.DISCOVER")
                        onClicked: root.model.discover()
                    }
                    ComboBox {
                        objectName: "schoolSystemChoice"
                        visible: root.model !== null && root.model.choices.length > 0
                        Layout.preferredWidth: 320
                        displayText: root.t("EDUV.SCHOOL") + ": " + (currentIndex >= 0 ? currentText : "")
                        model: root.model ? root.model.choices : []
                        textRole: "name"
                        currentIndex: root.indexOfId(root.model ? root.model.choices : [],
                                                     root.eduV ? root.config.orgId : root.config.vestigingUuid)
                        onActivated: index => root.model.choose(root.model.choices[index].id)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: root.t("SOMTODAY.CONFIG.CREDENTIALS_INFO")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "schoolSystemSave"
                    enabled: root.model !== null && root.model.canSave
                    text: root.t(root.eduV ? "EDUV.SAVE" : "SOMTODAY.CONFIG.SAVE")
                    onClicked: root.model.requestSave()
                }

                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

                // --- the synchronisation
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "schoolSystemRefresh"
                        text: root.t("EDUV.REFRESH")
                        onClicked: root.model.refresh()
                    }
                    Button {
                        objectName: "schoolSystemSync"
                        enabled: root.model !== null && root.model.canSync
                        text: root.t(root.eduV ? "EDUV.SYNC" : "SOMTODAY.SYNC_NOW")
                        onClicked: root.model.requestSync()
                    }
                    Button {
                        objectName: "schoolSystemStop"
                        visible: root.model !== null && root.model.syncRunning
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        text: root.t(root.eduV ? "EDUV.STOP" : "SOMTODAY.STATUS.CANCEL_SYNC")
                        onClicked: root.model.requestStop()
                    }
                }

                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

                // --- the runs and the changes of the chosen one
                Label {
                    text: root.t(root.eduV ? "EDUV.HISTORY" : "SOMTODAY.SYNC_HISTORY")
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    objectName: "schoolSystemNoRuns"
                    visible: root.model !== null && root.model.runs.length === 0
                    text: root.t(root.eduV ? "EDUV.NO_RUNS" : "SOMTODAY.HISTORY.NO_HISTORY")
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 8
                    model: root.model ? root.model.runs : []
                    delegate: ItemDelegate {
                        id: run
                        focusPolicy: Qt.TabFocus
                        required property var modelData
                        objectName: "schoolSystemRun_" + modelData.id
                        Layout.fillWidth: true
                        onClicked: root.model.selectRun(modelData.id)
                        contentItem: Column {
                            spacing: 2
                            Repeater {
                                model: run.modelData.lines
                                delegate: Label {
                                    required property var modelData
                                    text: modelData.text
                                    color: modelData.danger ? Theme.danger : Theme.text
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                    }
                }
                Button {
                    objectName: "schoolSystemMoreRuns"
                    visible: root.model !== null && root.model.moreRuns
                    text: root.t("EDUV.MORE")
                    onClicked: root.model.loadMoreRuns()
                }
                ColumnRepeater {
                    spacing: 8
                    model: root.model ? root.model.changes : []
                    delegate: Column {
                        required property var modelData
                        required property int index
                        objectName: "schoolSystemChange_" + index
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: modelData.name; color: Theme.text; font.bold: true; textFormat: Text.PlainText }
                        Label { text: modelData.action; color: Theme.secondaryText; textFormat: Text.PlainText }
                        Repeater {
                            model: modelData.fields
                            delegate: Label {
                                required property var modelData
                                text: modelData
                                color: Theme.text
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
                Button {
                    objectName: "schoolSystemMoreChanges"
                    visible: root.model !== null && root.model.moreChanges
                    text: root.t("EDUV.MORE")
                    onClicked: root.model.loadMoreChanges()
                }
            }
        }
    }

    // The question before a save, sync or stop, naming the school.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        visible: root.model !== null && (root.model.confirmation || root.model.leaveAsked)
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            objectName: root.model && root.model.leaveAsked ? "schoolSystemLeave" : "schoolSystemConfirm"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: question.implicitHeight + 32
            radius: 10
            color: Theme.surface
            ColumnLayout {
                id: question
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    objectName: "schoolSystemQuestion"
                    Layout.fillWidth: true
                    text: !root.model ? "" : root.model.leaveAsked ? root.t("GROUP_PAGE.AI_POLICY.UNSAVED")
                                                                   : root.model.confirmationTitle
                    color: Theme.text
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: root.model !== null && !root.model.leaveAsked
                    text: root.model ? root.model.schoolName : ""
                    color: Theme.text
                    textFormat: Text.PlainText
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    Button {
                        objectName: "schoolSystemQuestionCancel"
                        text: root.t("COMMON.CANCEL")
                        onClicked: root.model.leaveAsked ? root.model.stay() : root.model.cancelConfirmation()
                    }
                    Button {
                        objectName: "schoolSystemQuestionYes"
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        text: root.t(root.model && root.model.leaveAsked ? "COMMON.CLOSE" : "COMMON.YES")
                        onClicked: root.model.leaveAsked ? root.model.confirmLeave() : root.model.confirmPending()
                    }
                }
            }
        }
    }
}
