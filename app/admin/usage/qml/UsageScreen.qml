import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui

// The AI usage page: the measured use of one tenant in one month with its
// totals and a chart of the amount per row, or the usage prices with
// their editor.
Item {
    id: root
    objectName: "usageScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function indexOf(list, value) {
        for (let i = 0; i < list.length; ++i)
            if (list[i].value === value)
                return i
        return -1
    }
    readonly property bool ready: root.model !== null

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth - 32
            x: 16
            spacing: 10

            Label {
                Layout.fillWidth: true
                objectName: "usageNotice"
                text: root.ready ? root.model.notice : ""
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 12
                Switch {
                    objectName: "usagePrices"
                    text: root.t("AI_USAGE.PRICES")
                    checked: root.ready && root.model.prices
                    onToggled: root.model.prices = checked
                }
                Label {
                    visible: root.ready && !root.model.prices
                    text: root.t("AI_USAGE.TENANT")
                    color: Theme.text
                }
                ComboBox {
                    objectName: "usageTenant"
                    visible: root.ready && !root.model.prices
                    Layout.preferredWidth: 220
                    model: root.ready ? root.model.tenants : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.ready ? root.indexOf(root.model.tenants, root.model.tenant) : -1
                    onActivated: index => root.model.tenant = root.model.tenants[index].value
                }
                Label {
                    visible: root.ready && !root.model.prices
                    text: root.t("AI_USAGE.MONTH")
                    color: Theme.text
                }
                ComboBox {
                    objectName: "usageMonth"
                    visible: root.ready && !root.model.prices
                    Layout.preferredWidth: 200
                    model: root.ready ? root.model.months : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.ready ? root.indexOf(root.model.months, root.model.month) : -1
                    onActivated: index => root.model.month = root.model.months[index].value
                }
                TextField {
                    objectName: "usageSearch"
                    Layout.preferredWidth: 200
                    placeholderText: root.t("COMMON.SEARCH")
                    text: root.ready ? root.model.search : ""
                    onTextEdited: root.model.search = text
                }
                Button {
                    objectName: "usageNewPrice"
                    visible: root.ready && root.model.prices
                    text: root.t("AI_USAGE.NEW_PRICE")
                    enabled: root.ready && !root.model.busy
                    onClicked: root.model.newPrice()
                }
            }
            BusyIndicator {
                visible: root.ready && root.model.loading
                running: visible
            }
            RowLayout {
                visible: root.ready && root.model.error.length > 0
                Label {
                    objectName: "usageError"
                    Layout.fillWidth: true
                    text: root.ready ? root.model.error : ""
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "usageRetry"
                    text: root.t("DOCUMENT_PREVIEW.RETRY")
                    enabled: root.ready && !root.model.loading && !root.model.busy
                    onClicked: root.model.load()
                }
            }
            Label {
                objectName: "usageEmpty"
                visible: root.ready && root.model.empty
                text: root.t("AI_USAGE.EMPTY")
                color: Theme.secondaryText
            }

            // Totals over every row, whatever the search.
            Rectangle {
                objectName: "usageTotals"
                Layout.fillWidth: true
                visible: root.ready && root.model.totals.length > 0
                implicitHeight: totalsColumn.implicitHeight + 24
                radius: Theme.radius
                color: Theme.surface
                border.color: Theme.separator
                ColumnLayout {
                    id: totalsColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    Label {
                        text: root.t("AI_USAGE.TOTAL")
                        color: Theme.text
                        font.bold: true
                    }
                    ColumnRepeater {
                        model: root.ready ? root.model.totals : []
                        delegate: RowLayout {
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: modelData.label
                                color: Theme.secondaryText
                            }
                            Label {
                                objectName: "usageTotal_" + index
                                text: modelData.value
                                color: Theme.text
                                font.family: "monospace"
                            }
                        }
                    }
                }
            }
            Label {
                visible: chart.visible
                text: root.t("AI_USAGE.PER_MODEL_CHART")
                color: Theme.text
                font.bold: true
            }
            BarChart {
                id: chart
                objectName: "usageChart"
                Layout.fillWidth: true
                Layout.preferredHeight: 180
                visible: root.ready && !root.model.prices && root.model.chart.length > 0
                namePrefix: "usageBar"
                bars: root.ready ? root.model.chart : []
                maximum: root.ready ? root.model.chartMaximum : 0
            }

            ColumnRepeater {
                spacing: 10
                model: root.ready ? root.model.rows : []
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "usageRow_" + modelData.key
                    Layout.fillWidth: true
                    implicitHeight: rowColumn.implicitHeight + 20
                    radius: Theme.radius
                    color: Theme.surface
                    border.color: Theme.separator
                    MouseArea {
                        anchors.fill: parent
                        enabled: root.model.prices
                        onClicked: root.model.editPrice(row.modelData.index === undefined ? -1 : row.modelData.index)
                    }
                    ColumnLayout {
                        id: rowColumn
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 2
                        Label { text: row.modelData.title; color: Theme.text; font.bold: true }
                        Label {
                            visible: text.length > 0
                            text: (root.model.prices ? row.modelData.date : row.modelData.subtitle) || ""
                            color: Theme.secondaryText
                        }
                        Label {
                            visible: root.model.prices && text.length > 0
                            text: root.model.prices ? (row.modelData.unit || "") : ""
                            color: Theme.secondaryText
                        }
                        ColumnRepeater {
                            spacing: 2
                            model: root.model.prices ? [] : (row.modelData.lines || [])
                            delegate: RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                Label { Layout.fillWidth: true; text: modelData.label; color: Theme.secondaryText }
                                Label { text: modelData.value; color: Theme.text; font.family: "monospace" }
                            }
                        }
                        RowLayout {
                            visible: !root.model.prices
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: row.modelData.priced === true ? root.t("AI_USAGE.TOTAL") : ""
                                color: Theme.secondaryText
                            }
                            Label {
                                text: root.model.prices ? "" : (row.modelData.amount || "")
                                color: Theme.text
                                font.family: "monospace"
                                font.bold: true
                            }
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }

    // The editor of one price. It cannot be dismissed while something was
    // edited or a save runs; closing with edits asks first.
    Popup {
        id: editor
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 560
        height: Math.min(parent ? parent.height - 80 : 640, 700)
        modal: true
        visible: root.ready && root.model.editing
        closePolicy: root.ready && (root.model.priceDirty || root.model.busy) ? Popup.NoAutoClose
                                                                          : Popup.CloseOnEscape
        onClosed: if (root.ready && root.model.editing) root.model.closeEditor()
        readonly property var values: root.ready ? root.model.priceValues : ({})
        background: Rectangle {
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.separator
        }
        contentItem: ColumnLayout {
            objectName: "usagePriceEditor"
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: root.t("AI_USAGE.PRICES")
                    color: Theme.text
                    font.bold: true
                    font.pixelSize: Theme.bodySize + 2
                }
                Button {
                    objectName: "usagePriceClose"
                    text: root.t("COMMON.CLOSE")
                    enabled: root.ready && !root.model.busy
                    onClicked: root.model.requestCloseEditor()
                }
            }
            ScrollView {
                id: fieldScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                enabled: root.ready && !root.model.busy
                ColumnLayout {
                    width: fieldScroll.availableWidth - 12
                    spacing: 4
                    ColumnRepeater {
                        spacing: 4
                        model: [
                            { key: "provider", label: "AI_USAGE.PROVIDER" },
                            { key: "model", label: "AI_USAGE.MODEL" },
                            { key: "effectiveFrom", label: "AI_USAGE.FROM" },
                            { key: "source", label: "AI_USAGE.SOURCE" }
                        ]
                        delegate: PriceField {
                            required property var modelData
                            key: modelData.key
                            label: root.t(modelData.label)
                            values: editor.values
                            onEdited: (key, text) => root.model.setPriceField(key, text)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label { Layout.preferredWidth: 200; text: root.t("AI_USAGE.UNIT"); color: Theme.secondaryText }
                        ComboBox {
                            objectName: "usagePriceUnit"
                            Layout.fillWidth: true
                            model: root.ready ? root.model.priceUnits : []
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: root.ready ? root.model.priceUnits.findIndex(o => o.value === editor.values.unit) : -1
                            onActivated: index => root.model.setPriceField("unit", root.model.priceUnits[index].value)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label { Layout.preferredWidth: 200; text: root.t("AI_USAGE.CURRENCY"); color: Theme.secondaryText }
                        ComboBox {
                            objectName: "usagePriceCurrency"
                            Layout.fillWidth: true
                            model: root.ready ? root.model.priceCurrencies : []
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: root.ready ? root.model.priceCurrencies.findIndex(o => o.value === editor.values.currency) : -1
                            onActivated: index => root.model.setPriceField("currency", root.model.priceCurrencies[index].value)
                        }
                    }
                    PriceField {
                        key: "per"
                        label: root.t("AI_USAGE.PER")
                        shown: root.ready && root.model.priceShowsPer
                        values: editor.values
                        onEdited: (key, text) => root.model.setPriceField(key, text)
                    }
                    PriceField {
                        key: "longContextAbove"
                        label: root.ready ? root.model.priceLongContextLabel : ""
                        shown: root.ready && root.model.priceShowsLongContext
                        values: editor.values
                        onEdited: (key, text) => root.model.setPriceField(key, text)
                    }
                    ColumnRepeater {
                        spacing: 4
                        model: root.ready ? root.model.priceFields : []
                        delegate: PriceField {
                            required property var modelData
                            key: modelData.key
                            label: modelData.label
                            values: editor.values
                            onEdited: (key, text) => root.model.setPriceField(key, text)
                        }
                    }
                }
            }
            Button {
                objectName: "usagePriceSave"
                Layout.alignment: Qt.AlignRight
                text: root.t("AI_USAGE.SAVE")
                enabled: root.ready && root.model.priceCanSave && !root.model.busy
                onClicked: root.model.askSavePrice()
            }
        }
    }

    // One labelled text field of the price editor.
    component PriceField: RowLayout {
        id: field
        property string key
        property string label
        property bool shown: true
        property var values: ({})
        // Takes what is typed: the screen's setPriceField(key, text).
        signal edited(string key, string text)
        visible: shown
        Layout.fillWidth: true
        Label {
            Layout.preferredWidth: 200
            text: field.label
            color: Theme.secondaryText
            elide: Text.ElideRight
        }
        TextField {
            objectName: "usagePriceField_" + field.key
            Layout.fillWidth: true
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            text: field.values[field.key] || ""
            onTextEdited: field.edited(field.key, text)
        }
    }

    Dialog {
        objectName: "usagePriceSaveQuestion"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: root.t("AI_USAGE.SAVE")
        visible: root.ready && root.model.askingSave
        closePolicy: Popup.NoAutoClose
        footer: DialogButtonBox {
            Button {
                objectName: "usagePriceSaveConfirm"
                text: root.t("AI_USAGE.SAVE")
                onClicked: root.model.savePrice()
            }
            Button {
                objectName: "usagePriceSaveCancel"
                text: root.t("COMMON.CANCEL")
                onClicked: root.model.cancelSavePrice()
            }
        }
    }

    Dialog {
        objectName: "usagePriceLeaveQuestion"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: root.t("GROUP_PAGE.AI_POLICY.UNSAVED")
        visible: root.ready && root.model.askingLeave
        closePolicy: Popup.NoAutoClose
        footer: DialogButtonBox {
            Button {
                objectName: "usagePriceLeaveConfirm"
                text: root.t("COMMON.CLOSE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.model.closeEditor()
            }
            Button {
                objectName: "usagePriceLeaveCancel"
                text: root.t("COMMON.CANCEL")
                onClicked: root.model.cancelLeave()
            }
        }
    }
}
