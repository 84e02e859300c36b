import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The API prepayment overview of an environment: the picker of platform
// administrators, the load button, and the linked overview (balance,
// codes, subscription details, discounts, open invoice lines) or the reason
// why the environment is not linked.
Item {
    id: root
    objectName: "prepaymentScreen"
    property var admin: null
    property var model: null
    readonly property bool ready: model !== null

    function t(key) { return root.admin ? root.admin.text(key) : "" }

    // The loader hands the model over after the view is made.
    onModelChanged: if (model) model.appear()

    ScrollView {
        id: scroll
        objectName: "prepaymentScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        visible: root.ready

        ColumnLayout {
            width: scroll.availableWidth - 32
            x: 16
            spacing: 8

            Item { implicitHeight: 8 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Label {
                    text: root.t("API_PREPAYMENT.TITLE")
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: Theme.titleSize
                }
                Item { Layout.fillWidth: true }
                TextField {
                    objectName: "prepaymentSearch"
                    Layout.preferredWidth: 220
                    text: root.ready ? root.model.search : ""
                    onTextEdited: root.model.search = text
                }
            }
            RowLayout {
                spacing: 8
                visible: root.ready && root.model.showsPicker
                Label { text: root.t("API_PREPAYMENT.ENVIRONMENT"); color: Theme.text }
                ComboBox {
                    objectName: "prepaymentEnvironment"
                    Layout.preferredWidth: 280
                    model: root.ready ? root.model.environments : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.ready ? Math.max(0, indexOfValue(root.model.selected)) : 0
                    onActivated: root.model.selected = currentValue
                }
            }
            BusyIndicator {
                objectName: "prepaymentLoading"
                visible: root.ready && root.model.loading
                running: visible
            }
            Label {
                objectName: "prepaymentError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.ready ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "prepaymentLoad"
                text: root.t("AI_USAGE.LOAD")
                enabled: root.ready && !root.model.loading
                onClicked: root.model.load()
            }

            ColumnLayout {
                objectName: "prepaymentOverview"
                Layout.fillWidth: true
                spacing: 6
                visible: root.ready && root.model.hasData

                Label {
                    objectName: "prepaymentTitle"
                    text: root.ready ? root.model.title : ""
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: Theme.bodySize + 2
                }
                Label {
                    objectName: "prepaymentReason"
                    Layout.fillWidth: true
                    visible: root.ready && !root.model.linked
                    text: root.ready ? root.model.reason : ""
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }

                ColumnLayout {
                    objectName: "prepaymentLinked"
                    Layout.fillWidth: true
                    spacing: 6
                    visible: root.ready && root.model.linked

                    RowLayout {
                        Label { text: root.t("API_PREPAYMENT.CURRENT_BALANCE"); color: Theme.text }
                        Item { Layout.fillWidth: true }
                        Label {
                            objectName: "prepaymentBalance"
                            text: root.ready ? root.model.balance : ""
                            color: root.ready && root.model.negative ? Theme.danger : Theme.text
                            font.bold: true
                        }
                    }
                    Label {
                        objectName: "prepaymentNegativeHint"
                        Layout.fillWidth: true
                        visible: root.ready && root.model.negative
                        text: root.t("API_PREPAYMENT.NEGATIVE_BALANCE_HINT")
                        color: Theme.danger
                        wrapMode: Text.Wrap
                    }
                    Label { objectName: "prepaymentLedger"; text: root.ready ? root.model.ledgerLine : ""; color: Theme.text }
                    Label { objectName: "prepaymentCustomer"; text: root.ready ? root.model.customerLine : ""; color: Theme.text }
                    ColumnRepeater {
                        spacing: 6
                        model: root.ready ? root.model.details : []
                        delegate: RowLayout {
                            required property var modelData
                            objectName: "prepaymentDetail_" + modelData.key
                            Layout.fillWidth: true
                            Label { text: modelData.label; color: Theme.secondaryText }
                            Item { Layout.fillWidth: true }
                            Label { text: modelData.value; color: Theme.text }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: root.t("API_PREPAYMENT.ENVIRONMENT_FIELDS.LARGE_SCHOOL_COUNT"); color: Theme.secondaryText }
                        Item { Layout.fillWidth: true }
                        Label { objectName: "prepaymentLargeSchools"; text: root.ready ? root.model.largeSchoolCount : ""; color: Theme.text }
                    }
                    ColumnRepeater {
                        spacing: 6
                        model: root.ready ? root.model.discounts : []
                        delegate: Label {
                            required property string modelData
                            required property int index
                            objectName: "prepaymentDiscount_" + index
                            text: modelData
                            color: Theme.text
                        }
                    }
                    ColumnRepeater {
                        spacing: 6
                        model: root.ready ? root.model.lines : []
                        delegate: Rectangle {
                            id: line
                            required property var modelData
                            objectName: "prepaymentLine_" + modelData.index
                            Layout.fillWidth: true
                            implicitHeight: lineColumn.implicitHeight + 16
                            radius: Theme.radius
                            color: Theme.surface
                            border.color: Theme.separator
                            ColumnLayout {
                                id: lineColumn
                                x: 10
                                y: 8
                                width: parent.width - 20
                                spacing: 2
                                Label { text: line.modelData.headline; color: Theme.text; font.bold: true }
                                TextEdit {
                                    Layout.fillWidth: true
                                    text: line.modelData.description
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                    color: Theme.text
                                }
                                Label { text: line.modelData.state; color: Theme.secondaryText }
                                Label { text: line.modelData.amount; color: Theme.text }
                                Button {
                                    objectName: "prepaymentOpenInvoice_" + line.modelData.index
                                    visible: line.modelData.linked
                                    flat: true
                                    text: root.t("API_PREPAYMENT.OPEN_INVOICE")
                                    onClicked: root.model.openInvoice(line.modelData.index, this)
                                }
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }
}
