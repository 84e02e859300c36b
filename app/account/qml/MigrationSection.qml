import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Migrating an earlier account of the tenant's source system: its state,
// the accounts the backend finds, and a start for each (through the
// options sheet, which the form opens on `startRequested`).
AccountSection {
    id: section
    objectName: "accountMigration"
    required property QtObject model
    signal startRequested(string tenant)
    header: model.t("SHARED.ACCOUNT.MIGRATION_TITLE")

    Label {
        Layout.fillWidth: true
        text: section.model.t("SHARED.ACCOUNT.MIGRATION_DESC",
                              { "source": section.model.migrationSourceLabel(section.model.tenantMigrationSource) })
        color: Theme.text
        wrapMode: Text.WordWrap
    }

    ColumnLayout {
        objectName: "migrationCompleted"
        visible: section.model.migrationCompleted
        spacing: 2
        RowLayout {
            spacing: 6
            Icon { name: "checkmark.circle"; color: "#1a7f37" }
            Label { text: section.model.t("SHARED.ACCOUNT.MIGRATION_COMPLETED"); color: "#1a7f37" }
        }
        Label {
            Layout.fillWidth: true
            text: section.model.t("SHARED.ACCOUNT.MIGRATION_ALREADY_COMPLETED_DESC")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
            wrapMode: Text.WordWrap
        }
    }
    RowLayout {
        objectName: "migrationProcessing"
        visible: !section.model.migrationCompleted && section.model.migrationStatus === "processing"
        spacing: 6
        Icon { name: "hourglass"; color: Theme.text }
        Label { text: section.model.t("SHARED.ACCOUNT.MIGRATION_STARTED"); color: Theme.text }
    }

    Label {
        objectName: "migrationNoSources"
        visible: section.model.checkedSources && section.model.sources.length === 0
        text: section.model.t("SHARED.ACCOUNT.NO_MIGRATION_SOURCES")
        color: Theme.secondaryText
    }

    Repeater {
        model: section.model.sources
        RowLayout {
            id: sourceRow
            required property var modelData
            required property int index
            objectName: "migrationSource_" + index
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: sourceRow.modelData.label; color: Theme.text }
                Label {
                    Layout.fillWidth: true
                    text: section.model.t("SHARED.ACCOUNT.MIGRATION_SOURCE_SUMMARY", {
                        "email": sourceRow.modelData.email, "chats": sourceRow.modelData.chats,
                        "files": sourceRow.modelData.files, "assistants": sourceRow.modelData.assistants })
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 1
                    wrapMode: Text.WordWrap
                }
            }
            Button {
                objectName: "migrationStart_" + sourceRow.index
                text: section.model.t("SHARED.ACCOUNT.START_MIGRATION") + "\u2026"
                enabled: section.model.migrationStatus !== "processing"
                onClicked: section.startRequested(sourceRow.modelData.tenant)
            }
        }
    }

    RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "migrationCheckSources"
            text: section.model.t("SHARED.ACCOUNT.CHECK_MIGRATION_SOURCES")
            onClicked: section.model.checkMigrationSources()
        }
    }
}
