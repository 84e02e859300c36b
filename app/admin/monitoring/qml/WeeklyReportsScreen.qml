import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Monitoring

// The weekly reports destination of the window: makes its model on first
// appearance (of the destination's group, when it names one) and lists the
// groups with reports beside the reports of the selected group.
Item {
    id: screen
    objectName: "weeklyReportsScreen"
    required property var workspace
    property QtObject model: null
    // Shown inside the administration, which has its own way back.
    property bool inAdministration: false
    readonly property bool offline: screen.workspace !== null && screen.workspace.offlineMode
    readonly property bool showsContent: screen.model !== null && !screen.offline && screen.model.canView
    property bool started: false

    // The organisation level of the reports of every group (none for one
    // group's reports).
    component HierarchyPicker: ComboBox {
        visible: screen.model !== null && screen.model.showsHierarchy
        model: screen.model ? screen.model.scopeOptions : []
        textRole: "text"
        valueRole: "value"
        implicitWidth: 160
        // Read again once the options are in (the model may come first).
        currentIndex: screen.model && count > 0 ? indexOfValue(screen.model.scopeType) : -1
        onActivated: index => screen.model.scopeType = valueAt(index)
        ToolTip.visible: hovered
        ToolTip.text: screen.model ? screen.model.text("ADMIN.WEEKLY_REPORTS.HIERARCHY") : ""
    }

    // The window's reports (of the group its destination names), unless a
    // model was given (the administration's).
    Component.onCompleted: if (screen.model === null)
        screen.model = ScreenModels.makeModel("weeklyReports", screen)
    onShowsContentChanged: screen.startOnce()
    onModelChanged: screen.startOnce()
    function startOnce() {
        if (screen.showsContent && !screen.started) {
            screen.started = true
            screen.model.load()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: screen.model === null || (screen.showsContent && screen.model.loading && !screen.model.loaded)
        running: visible
    }

    // Offline, no right, a failed load, or no reports.
    ColumnLayout {
        objectName: "weeklyReportsNotice"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 460)
        readonly property string symbol: screen.offline ? "icloud.slash"
                                       : !screen.model || !screen.model.canView ? "lock"
                                       : screen.model.failed ? "exclamationmark.triangle" : "doc.text.magnifyingglass"
        visible: screen.model !== null && (!screen.showsContent
                 || (screen.model.loaded && (screen.model.failed || screen.model.sections.length === 0)))
        spacing: Theme.spacing
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: parent.symbol
            size: 32
            color: Theme.secondaryText
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: screen.model ? screen.model.text("GROUPS_DASHBOARD.REPORT_OVERVIEW_TITLE") : ""
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Label {
            objectName: "weeklyReportsNoticeText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: !screen.model ? ""
                  : screen.offline ? screen.model.text("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE")
                  : !screen.model.canView ? screen.model.text("ADMIN.AI_ALERTS.PRIVACY_NOTE")
                  : screen.model.failed ? screen.model.text("GROUPS_DASHBOARD.REPORT_OVERVIEW_ERROR")
                  : screen.model.text("GROUPS_DASHBOARD.NO_REPORTS")
            color: Theme.secondaryText
        }
        HierarchyPicker {
            objectName: "weeklyReportsNoticeHierarchy"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.showsContent && screen.model.showsHierarchy && !screen.model.failed
        }
        Button {
            objectName: "weeklyReportsRetry"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.showsContent && screen.model.failed
            text: screen.model ? screen.model.text("GROUPS_DASHBOARD.RETRY") : ""
            onClicked: screen.model.load()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: screen.showsContent && screen.model.loaded && !screen.model.failed && screen.model.sections.length > 0
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Button {
                objectName: "weeklyReportsGroupsBack"
                // Only in the groups' area: the administration has its own way back.
                visible: screen.model !== null && screen.model.showsGroupsBack && !screen.inAdministration
                text: screen.model ? screen.model.text("SHARED.NAVIGATION.GROEPEN") : ""
                icon.source: Icons.source("chevron.backward", Theme.text)
                onClicked: screen.workspace.navigate("groups", "")
            }
            Label {
                Layout.fillWidth: true
                text: screen.model ? screen.model.text("GROUPS_DASHBOARD.REPORT_OVERVIEW_TITLE") : ""
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
            }
            HierarchyPicker {
                objectName: "weeklyReportsHierarchy"
            }
            Button {
                objectName: "weeklyReportsRefresh"
                text: screen.model && screen.model.loading ? "" : (screen.model ? screen.model.text("COMMON.REFRESH") : "")
                icon.source: Icons.source("arrow.clockwise", Theme.text)
                onClicked: screen.model.load()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    visible: screen.model !== null && screen.model.loading
                    running: visible
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The groups with reports.
            ListView {
                objectName: "weeklyReportsGroups"
                Layout.preferredWidth: 250
                Layout.fillHeight: true
                clip: true
                model: screen.model ? screen.model.sections : []
                header: Label {
                    width: ListView.view.width
                    padding: 10
                    text: screen.model ? screen.model.text("GROUPS_DASHBOARD.REPORT_OVERVIEW_SUBTITLE") : ""
                    font.pixelSize: 11
                    font.bold: true
                    color: Theme.secondaryText
                }
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    objectName: "weeklyReportsGroup_" + modelData.id
                    width: ListView.view.width
                    highlighted: screen.model !== null && screen.model.selection === modelData.id
                    onClicked: screen.model.selection = modelData.id
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            name: "person.3"
                            size: 16
                            color: Theme.secondaryText
                        }
                        ColumnLayout {
                            spacing: 1
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                            Label {
                                text: modelData.countText
                                font.pixelSize: 11
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillHeight: true; width: 1; color: Theme.separator }

            // The reports of the selected group.
            Item {
                id: reportPane
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property var section: screen.model ? screen.model.selectedSection : ({})

                ColumnLayout {
                    objectName: "weeklyReportsPickGroup"
                    anchors.centerIn: parent
                    visible: reportPane.section.id === undefined
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "person.3"
                        size: 32
                        color: Theme.secondaryText
                    }
                    Label {
                        text: screen.model ? screen.model.text("GROUPS_DASHBOARD.REPORT_OVERVIEW_SUBTITLE") : ""
                        color: Theme.secondaryText
                    }
                }

                ListView {
                    objectName: "weeklyReportsList"
                    anchors.fill: parent
                    anchors.margins: 12
                    visible: reportPane.section.id !== undefined
                    clip: true
                    spacing: 8
                    model: reportPane.section.reports || []
                    header: Label {
                        width: ListView.view.width
                        bottomPadding: 8
                        text: reportPane.section.name || ""
                        textFormat: Text.PlainText
                        font.bold: true
                        color: Theme.text
                    }
                    delegate: Rectangle {
                        id: reportRow
                        required property var modelData
                        readonly property bool open: screen.model !== null && screen.model.expanded.indexOf(modelData.id) >= 0
                        objectName: "weeklyReport_" + modelData.id
                        width: ListView.view.width
                        height: column.implicitHeight + 16
                        radius: Theme.radius
                        color: Theme.surface
                        border.color: Theme.separator
                        ColumnLayout {
                            id: column
                            x: 12
                            y: 8
                            width: parent.width - 24
                            spacing: 6
                            ItemDelegate {
                                focusPolicy: Qt.TabFocus
                                objectName: "weeklyReportToggle_" + reportRow.modelData.id
                                Layout.fillWidth: true
                                onClicked: screen.model.toggle(reportRow.modelData.id)
                                contentItem: RowLayout {
                                    Label {
                                        text: reportRow.open ? "\u25BE" : "\u25B8"
                                        color: Theme.secondaryText
                                    }
                                    ColumnLayout {
                                        spacing: 2
                                        Label {
                                            text: reportRow.modelData.period
                                            font.bold: true
                                            color: Theme.text
                                        }
                                        Label {
                                            objectName: "weeklyReportSummary"
                                            text: reportRow.modelData.summary
                                            textFormat: Text.PlainText
                                            color: Theme.secondaryText
                                        }
                                    }
                                }
                            }
                            ReportDetail {
                                objectName: "weeklyReportDetail"
                                visible: reportRow.open
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                                Layout.bottomMargin: 6
                                report: reportRow.modelData
                                model: screen.model
                            }
                        }
                    }
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        enabled: screen.showsContent
        onActivated: screen.model.load()
    }
}
