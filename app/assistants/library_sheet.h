#pragma once

// The one sheet the library presents at a time and its identity. A sheet
// is named by what it shows (its case and the item, collection or template
// it carries), so asking again for the sheet that is up changes nothing,
// asking for another replaces it, and a sheet whose item left the library
// closes.

#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace corvane::assistants {

class AssistantsModel;

struct AssistantSheet {
  enum class Kind { editor, role, lesson, worksheet, share, collection, copy, workflowInfo, workflowEditor, code };
  // How a workflow editor starts.
  enum class WorkflowStart { blank, ai, preset };

  Kind kind = Kind::code;
  // The selection key of the item the sheet is about; for a collection,
  // the item to move into the new collection. None: a new item.
  std::optional<std::string> item;
  // A collection sheet: the collection to rename (none: a new one) and
  // whether it is a lesson collection.
  std::optional<std::string> collection;
  bool lessons = false;
  WorkflowStart start = WorkflowStart::blank;
  std::string presetId;  // with WorkflowStart::preset

  // The sheet's identity: "editor:new", "share:lesson:L7",
  // "collection:new:true:", "workflow-editor-preset:<id>", "code".
  std::string id() const;
};

std::string_view sheetKindRawValue(AssistantSheet::Kind kind) noexcept;
std::optional<AssistantSheet::Kind> sheetKindFromRawValue(std::string_view raw) noexcept;

// A sheet as the views name it: {kind, key, collection, lessons, start,
// preset}. None for an unknown kind, an unknown workflow start, a preset
// without id, or a case that needs an item (worksheet, share, copy,
// workflowInfo) without one.
std::optional<AssistantSheet> assistantSheetFrom(const QVariantMap& request);

// The sheet a place of the library shows (the screen, the detail window):
// at most one at a time. `present` names the sheet to show; the view opens
// it only when the answer is true, and closes any sheet whose id is no
// longer `id`. `dismiss` is what closing a sheet does.
class LibrarySheetRoute final : public QObject {
  Q_OBJECT
  // The presented sheet's identity; empty while none is.
  Q_PROPERTY(QString id READ id NOTIFY sheetChanged)
  Q_PROPERTY(QString kind READ kind NOTIFY sheetChanged)
  // The selection key the presented sheet carries; empty for none.
  Q_PROPERTY(QString itemKey READ itemKey NOTIFY sheetChanged)

 public:
  explicit LibrarySheetRoute(AssistantsModel* library, QObject* parent = nullptr);

  QString id() const;
  QString kind() const;
  QString itemKey() const;
  const std::optional<AssistantSheet>& sheet() const noexcept { return sheet_; }

  // True when the sheet must now be opened: it is valid, its item and the
  // collection it renames are in the library, and it is not the one
  // presented already (which stays as it is). A sheet with another id
  // replaces the presented one.
  Q_INVOKABLE bool present(const QVariantMap& request);
  bool present(const AssistantSheet& sheet);
  // Closing the sheet of that id; a sheet already replaced changes nothing.
  Q_INVOKABLE void dismiss(const QString& id);

 Q_SIGNALS:
  void sheetChanged();

 private:
  // Whether what the sheet carries is still in the library.
  bool resolves(const AssistantSheet& sheet) const;
  void libraryChanged();
  void set(std::optional<AssistantSheet> sheet);

  QPointer<AssistantsModel> library_;
  std::optional<AssistantSheet> sheet_;
};

}  // namespace corvane::assistants
