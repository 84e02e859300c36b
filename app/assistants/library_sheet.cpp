/*
 * Turns a view's loosely typed request into a sheet description, gives it an identity string and
 * keeps at most one sheet presented. A request is parsed by assistantSheetFrom, checked against
 * the library by resolves, compared by id with the sheet that is up, and only then stored through
 * set, which signals the change. When the library changes, the same resolves check runs again on
 * the stored sheet. The route holds the library through a QPointer, so nothing more can be
 * presented once the library is destroyed.
 */
#include "assistants/library_sheet.h"

#include <algorithm>
#include <array>
#include <utility>

#include "assistants/assistants_model.h"
#include "assistants/library_items.h"

namespace corvane::assistants {
namespace {

// Read in both directions by the two lookups below, so a kind missing here has an empty name and
// cannot be requested. The size must equal the number of rows: a larger one would add a row of
// {editor, ""}, and a request without a kind would then parse as editor.
constexpr std::array<std::pair<AssistantSheet::Kind, std::string_view>, 10> kSheetKindNames{{
    {AssistantSheet::Kind::editor, "editor"},
    {AssistantSheet::Kind::role, "role"},
    {AssistantSheet::Kind::lesson, "lesson"},
    {AssistantSheet::Kind::worksheet, "worksheet"},
    {AssistantSheet::Kind::share, "share"},
    {AssistantSheet::Kind::collection, "collection"},
    {AssistantSheet::Kind::copy, "copy"},
    {AssistantSheet::Kind::workflowInfo, "workflowInfo"},
    {AssistantSheet::Kind::workflowEditor, "workflowEditor"},
    {AssistantSheet::Kind::code, "code"},
}};

bool sheetNeedsItem(AssistantSheet::Kind kind) {
  using Kind = AssistantSheet::Kind;
  return kind == Kind::worksheet || kind == Kind::share || kind == Kind::copy || kind == Kind::workflowInfo;
}

std::optional<std::string> sheetText(const QVariantMap& request, const char* name) {
  // A missing key yields an invalid QVariant, whose text is empty, so absent and empty fields both
  // become nullopt. That lets id() write "new" for them.
  const QString text = request.value(QLatin1String(name)).toString();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

}  // namespace

std::string_view sheetKindRawValue(AssistantSheet::Kind kind) noexcept {
  for (const auto& [k, name] : kSheetKindNames)
    if (k == kind) return name;
  return {};
}

std::optional<AssistantSheet::Kind> sheetKindFromRawValue(std::string_view raw) noexcept {
  for (const auto& [k, name] : kSheetKindNames)
    if (name == raw) return k;
  return std::nullopt;
}

std::string AssistantSheet::id() const {
  // "new" stands in for a missing key where the sheet can create something; the other kinds append
  // an empty text. Moving lesson:L7 into a new lesson collection gives
  // "collection:new:true:lesson:L7".
  const std::string itemText = item.value_or("new");
  switch (kind) {
    case Kind::editor:
      return "editor:" + itemText;
    case Kind::role:
      return "role:" + itemText;
    case Kind::lesson:
      return "lesson:" + itemText;
    case Kind::worksheet:
      return "worksheet:" + item.value_or("");
    case Kind::share:
      return "share:" + item.value_or("");
    case Kind::collection:
      return "collection:" + collection.value_or("new") + ":" + (lessons ? "true" : "false") + ":" + item.value_or("");
    case Kind::copy:
      return "copy:" + item.value_or("");
    case Kind::workflowInfo:
      return "workflow:" + item.value_or("");
    case Kind::workflowEditor:
      switch (start) {
        case WorkflowStart::blank:
          return "workflow-editor:" + itemText;
        case WorkflowStart::ai:
          return "workflow-editor-ai:" + itemText;
        case WorkflowStart::preset:
          return "workflow-editor-preset:" + presetId;
      }
      // Reached only for a start value outside the enumerators; the id is then empty.
      break;
    case Kind::code:
      return "code";
  }
  return {};
}

std::optional<AssistantSheet> assistantSheetFrom(const QVariantMap& request) {
  const auto kind = sheetKindFromRawValue(request.value(QStringLiteral("kind")).toString().toStdString());
  if (!kind) return std::nullopt;
  AssistantSheet sheet;
  sheet.kind = *kind;
  // A key sent along with a code sheet is dropped. If it were kept, resolves would refuse or close
  // the sheet over an item that its id does not even mention.
  if (*kind != AssistantSheet::Kind::code) sheet.item = sheetText(request, "key");
  if (sheetNeedsItem(*kind) && !sheet.item) return std::nullopt;
  if (*kind == AssistantSheet::Kind::collection) {
    sheet.collection = sheetText(request, "collection");
    sheet.lessons = request.value(QStringLiteral("lessons")).toBool();
  }
  if (*kind == AssistantSheet::Kind::workflowEditor) {
    // A missing start means blank, but a start that is present and unknown rejects the whole
    // request further down.
    const QString start = request.value(QStringLiteral("start"), QStringLiteral("blank")).toString();
    if (start == QLatin1String("blank")) {
      sheet.start = AssistantSheet::WorkflowStart::blank;
    } else if (start == QLatin1String("ai")) {
      sheet.start = AssistantSheet::WorkflowStart::ai;
    } else if (start == QLatin1String("preset")) {
      sheet.start = AssistantSheet::WorkflowStart::preset;
      sheet.presetId = request.value(QStringLiteral("preset")).toString().toStdString();
      if (sheet.presetId.empty()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return sheet;
}

LibrarySheetRoute::LibrarySheetRoute(AssistantsModel* library, QObject* parent) : QObject(parent), library_(library) {
  // A null library is accepted: there is nothing to connect to, and resolves then refuses every
  // sheet.
  if (library != nullptr)
    connect(library, &AssistantsModel::libraryChanged, this, &LibrarySheetRoute::libraryChanged);
}

QString LibrarySheetRoute::id() const { return sheet_ ? QString::fromStdString(sheet_->id()) : QString(); }

QString LibrarySheetRoute::kind() const {
  // The length is passed along because a string_view does not promise a terminating zero.
  return sheet_ ? QString::fromUtf8(sheetKindRawValue(sheet_->kind).data(),
                                    static_cast<qsizetype>(sheetKindRawValue(sheet_->kind).size()))
                : QString();
}

QString LibrarySheetRoute::itemKey() const {
  return sheet_ && sheet_->item ? QString::fromStdString(*sheet_->item) : QString();
}

// A sheet with neither item nor collection, such as "editor:new", resolves as long as the library
// exists. The preset id is not looked up here.
bool LibrarySheetRoute::resolves(const AssistantSheet& sheet) const {
  const AssistantsModel* library = library_.data();
  if (library == nullptr) return false;
  if (sheet.item && !library->item(*sheet.item)) return false;
  if (sheet.collection) {
    // The lessons flag picks the one list that is searched, so the same collection id can resolve
    // with one flag and not with the other.
    const auto list = collections(library->account(), sheet.lessons ? fields::kLessonCollections
                                                                    : fields::kAssistantCollections);
    if (std::none_of(list.begin(), list.end(), [&](const AssistantCollection& c) { return c.id == *sheet.collection; }))
      return false;
  }
  return true;
}

bool LibrarySheetRoute::present(const QVariantMap& request) {
  const auto sheet = assistantSheetFrom(request);
  return sheet && present(*sheet);
}

bool LibrarySheetRoute::present(const AssistantSheet& sheet) {
  if (!resolves(sheet)) return false;
  // Sheets are compared by id, not field by field. False therefore means either refused or already
  // up, and in both cases the presented sheet stays.
  if (sheet_ && sheet_->id() == sheet.id()) return false;  // it is up already
  set(sheet);
  return true;
}

void LibrarySheetRoute::dismiss(const QString& id) {
  // When "share:lesson:L7" has been replaced by "editor:new", a late dismiss of the first id no
  // longer matches, and the editor stays open.
  if (sheet_ && QString::fromStdString(sheet_->id()) == id) set(std::nullopt);
}

// A sheet about an item (or a collection) that is no longer there closes.
void LibrarySheetRoute::libraryChanged() {
  if (sheet_ && !resolves(*sheet_)) set(std::nullopt);
}

// The other methods change sheet_ through here, so no change goes unsignalled. The value is stored
// before the signal, so a slot reading id() already gets the new sheet.
void LibrarySheetRoute::set(std::optional<AssistantSheet> sheet) {
  sheet_ = std::move(sheet);
  Q_EMIT sheetChanged();
}

}  // namespace corvane::assistants
