/*
 * Answers the detail window's properties for one library item by reading its stored record again
 * on each call, so the getters keep no results of their own. load() fills the values that need
 * more than the record: the share code, the creator's name and the user's chats. It works in two
 * steps, first what is known at once, then what a background job has read. A change in the library
 * or in the loaded values raises revision_ and emits changed(), which makes the view read again.
 * Actions are passed on to the library model, the editor hub or a callback in services_, any of
 * which may be absent except the hub.
 */
#include "assistants/assistant_detail_model.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include "assistants/assistant_backend.h"
#include "assistants/assistant_editor_hub.h"
#include "assistants/assistants_model.h"
#include "assistants/localized_texts.h"
#include "assistants/tool_catalogue.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/query.h"
#include "corvane/core/relative_date.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "ui/interface_locale.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_conversions.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// Gives null both for a record without this field and for one where it is no map, so a caller
// needs one check. The pointer looks into `data` and lasts no longer than that record stays
// unchanged.
const DocumentData* metaOf(const DocumentData& data) {
  const auto found = data.find("_fl_meta_");
  return found == data.end() ? nullptr : found->second.mapValue();
}

// The zone can move the day as well as the hour: 23:30 UTC on 1 May is shown as 2 May at UTC+2.
QDateTime localTime(const backend::Timestamp& time) {
  return QDateTime::fromMSecsSinceEpoch(time.toUnixMillis()).toLocalTime();
}

QVariantMap row(const QString& label, const QString& value) { return {{"label", label}, {"value", value}}; }


}  // namespace

// Starts no reads: until load() runs, the code and the chats are empty and chatsLoaded_ is false.
// Without a library the item stays the copy given here.
AssistantDetailModel::AssistantDetailModel(Services services, AssistantItem item, QObject* parent)
    : QObject(parent), services_(std::move(services)), item_(std::move(item)) {
  if (AssistantsModel* library = services_.library.data()) {
    connect(library, &AssistantsModel::libraryChanged, this, &AssistantDetailModel::refreshItem);
  }
  // Dates are written in the interface language: a switch writes them again.
  if (auto* bridge = app::L10nBridge::instance()) connect(bridge, &app::L10nBridge::languageChanged, this, &AssistantDetailModel::changed);
}

// Stops the jobs while the members still exist. A result that arrives later finds its QPointer
// null and is dropped.
AssistantDetailModel::~AssistantDetailModel() { jobs_.stopAll(); }

// The library's newer copy of the item, when it still lists it.
void AssistantDetailModel::refreshItem() {
  if (AssistantsModel* library = services_.library.data()) {
    if (auto newer = library->item(selectionKey(item_))) item_ = std::move(*newer);
  }
  // Goes up even when the library gave no newer copy: favorite() and canCreate are read from the
  // library itself, so they can change while item_ stays the same.
  ++revision_;
  Q_EMIT changed();
}

QString AssistantDetailModel::key() const { return app::toQString(selectionKey(item_)); }
// fromUtf8() reads up to the terminating zero, so kindRawValue() must return a view of
// zero-terminated text.
QString AssistantDetailModel::kind() const { return QString::fromUtf8(kindRawValue(item_.kind).data()); }
QString AssistantDetailModel::title() const { return app::toQString(displayName(item_)); }

QString AssistantDetailModel::summary() const {
  const auto found = item_.data.find("beschrijving");
  return found != item_.data.end() && found->second.stringValue() != nullptr ? app::toQString(*found->second.stringValue())
                                                                              : QString();
}

// An item under review has no star; showsCode() hides the share code on the same status.
bool AssistantDetailModel::showsStar() const { return recordPublishStatus(item_.data) != "review"; }

bool AssistantDetailModel::favorite() const {
  const AssistantsModel* library = services_.library.data();
  return library != nullptr && isFavorite(library->account(), item_);
}

QString AssistantDetailModel::startText() const {
  switch (item_.kind) {
    case ItemKind::lesson: return localizedText("LESSONS.TEST_ACTION");
    case ItemKind::workflow: return localizedText("SHARED.WORKFLOW.START");
    default: return localizedText("ASSISTANTS.CHAT");
  }
}

QString AssistantDetailModel::startFailure() const {
  // An unset offline callback counts as online.
  const bool offline = services_.offline && services_.offline();
  // The namespace is needed: inside the class, the plain name would find this method instead of
  // the free function. canManage() does the same.
  const auto failure = assistants::startFailure(item_.kind, item_.data, offline);
  return failure ? localizedText(startFailureKey(*failure)) : QString();
}

// Builds the user afresh from the session on each call, so a change of roles or profile is seen
// without a cache to clear. The decision itself lies in the free function.
bool AssistantDetailModel::canManage() const {
  LibraryUser user;
  user.uid = services_.context.uid;
  user.tenant = services_.context.tenant.tenant;
  user.roles = services_.context.roles();
  // The session's own school comes first, then those of the profile. A school named in both ends
  // up in the list twice.
  if (services_.context.session.schoolID) user.managedSchoolIDs.push_back(*services_.context.session.schoolID);
  if (const auto& profile = services_.context.session.profile) {
    if (const auto all = profile->find("alleVestigingen"); all != profile->end() && all->second.arrayValue()) {
      // Entries that are not references are skipped. The id is what follows the last slash:
      // "scholen/abc" gives "abc". Without a slash, npos + 1 wraps to 0 and the whole path is
      // taken.
      for (const auto& school : *all->second.arrayValue())
        if (const auto* reference = school.referenceValue())
          user.managedSchoolIDs.push_back(reference->path.substr(reference->path.find_last_of('/') + 1));
    }
  }
  const AssistantsModel* library = services_.library.data();
  // Without a library the user counts as one who cannot create.
  user.canCreate = library != nullptr && library->canCreate();
  return assistants::canManage(item_, user);
}

// Lessons and workflows are never editable by this test, even for a manager; editAction() names
// another action for them.
bool AssistantDetailModel::canEdit() const {
  return canManage() && (item_.kind == ItemKind::assistant || item_.kind == ItemKind::role);
}

QString AssistantDetailModel::editAction() const {
  switch (item_.kind) {
    case ItemKind::lesson: return QStringLiteral("editLesson");
    case ItemKind::workflow: {
      const auto kind = item_.data.find("workflowKind");
      // A workflow whose kind is missing or is not text counts as an ordinary one and gets
      // "editWorkflow".
      const bool n8n = kind != item_.data.end() && kind->second.stringValue() != nullptr && *kind->second.stringValue() == "n8n";
      return n8n ? QStringLiteral("workflowInfo") : QStringLiteral("editWorkflow");
    }
    case ItemKind::assistant:
    case ItemKind::role: break;
  }
  return QStringLiteral("edit");
}

bool AssistantDetailModel::showsWorksheet() const {
  if (item_.kind != ItemKind::lesson || !canManage()) return false;
  const auto form = item_.data.find("lesvorm");
  if (form == item_.data.end() || form->second.mapValue() == nullptr) return false;
  const auto sheet = form->second.mapValue()->find("werkblad");
  // boolValue() is compared with true because it can be empty: a missing value or one of another
  // type then counts as no worksheet.
  return sheet != form->second.mapValue()->end() && sheet->second.boolValue() == true;
}

// The order of the rows here is the order shown. Rows without a value are left out, so their
// number differs per item; the creator's row is always present.
QVariantList AssistantDetailModel::facts() const {
  QVariantList out;
  // creatorName_ may change between two calls: first the name written in the record, later the one
  // from the account.
  const CreatedBy by = createdBy(item_, services_.context.uid, creatorName_, schoolEdition());
  out.push_back(row(localizedText("ASSISTANTS.CREATED_BY"), by.key.empty() ? app::toQString(by.name) : localizedText(by.key)));
  std::optional<backend::Timestamp> created;
  if (const DocumentData* meta = metaOf(item_.data)) {
    if (const auto found = meta->find("createdDate"); found != meta->end()) created = recordDate(&found->second);
  }
  const QLocale locale = app::interfaceLocale();
  if (created) out.push_back(row(localizedText("ASSISTANTS.CREATED_ON"), locale.toString(localTime(*created).date(), QLocale::ShortFormat)));
  const auto modified = modifiedDate(item_);
  // Left out when it equals the creation time to the millisecond, so an item that was never
  // changed shows one date. A record without a creation date still gets this row. It has the time
  // of day too, where the creation row has the date alone.
  if (modified && (!created || modified->toUnixMillis() != created->toUnixMillis()))
    out.push_back(row(localizedText("ASSISTANTS.LAST_MODIFIED"), locale.toString(localTime(*modified), QLocale::ShortFormat)));
  if (const auto found = item_.data.find("model"); found != item_.data.end() && found->second.stringValue() != nullptr &&
                                                   !found->second.stringValue()->empty()) {
    const std::string& id = *found->second.stringValue();
    // A model that is not in the list of this session is shown by its stored id, so the row does
    // not vanish.
    const auto match = chatmodel::DesktopModel::matching(id, services_.models);
    out.push_back(row(localizedText("ASSISTANTS.MODEL"), app::toQString(match ? match->label : id)));
  }
  if (item_.kind == ItemKind::assistant) {
    std::string ownership = recordOwnership(item_.data);
    out.push_back(row(localizedText("ASSISTANTS.OWNERSHIP.LABEL"),
                      localizedText(ownershipLabelKey(ownership, schoolEdition()))));
    const auto visibility = item_.data.find("zichtbaarheid");
    // Visibility is a choice for personal assistants alone; draftDocument() stores "openbaar" for
    // the other owners. Any text but "persoonlijk" reads as public here.
    if (ownership == "personal" && visibility != item_.data.end() && visibility->second.stringValue() != nullptr &&
        !visibility->second.stringValue()->empty()) {
      out.push_back(row(localizedText("ASSISTANTS.VISIBILITY.LABEL"),
                        localizedText(*visibility->second.stringValue() == "persoonlijk" ? "ASSISTANTS.VISIBILITY.PERSONAL"
                                                                                         : "ASSISTANTS.VISIBILITY.PUBLIC")));
    }
  }
  if (item_.kind == ItemKind::workflow) {
    out.push_back(row(localizedText("NATIVE.ASSISTANTS.STEPS"), QString::number(workflowStepCount(item_.data))));
    const auto version = item_.data.find("activeVersion");
    // Checked before numberValue() is dereferenced below. The cast to an integer makes a stored
    // 3.0 show as "3" instead of "3.000000".
    const bool published = version != item_.data.end() && version->second.isNumber();
    out.push_back(row(localizedText("NATIVE.ASSISTANTS.VERSION"),
                      published ? localizedText("SHARED.WORKFLOW.PUBLISHED_VERSION",
                                                {{"version", std::to_string(static_cast<long long>(*version->second.numberValue()))}})
                                : localizedText("SHARED.WORKFLOW.DRAFT")));
  }
  if (item_.kind == ItemKind::lesson) {
    for (const auto& fact : lessonFacts(item_.data))
      out.push_back(row(localizedText(fact.labelKey), fact.valueIsKey ? localizedText(fact.value) : app::toQString(fact.value)));
  }
  return out;
}

QVariantList AssistantDetailModel::files() const {
  QVariantList out;
  for (const auto& file : attachmentRows(item_.data))
    out.push_back(QVariantMap{{"icon", app::toQString(file.icon)}, {"name", app::toQString(file.name)}});
  return out;
}

QVariantList AssistantDetailModel::tools() const {
  QVariantList out;
  for (const auto& id : enabledToolIds(item_.data))
    out.push_back(QVariantMap{{"id", app::toQString(id)}, {"label", app::toQString(tools::label(id))},
                              {"icon", QString::fromUtf8(tools::icon(id).data())}});
  return out;
}

// Without a profile, or with an id that is not text, there is no own record for sharingSummary()
// to leave out of its count.
std::optional<std::string> AssistantDetailModel::ownProfileId() const {
  if (const auto& profile = services_.context.session.profile) {
    if (const auto id = profile->find("id"); id != profile->end() && id->second.stringValue() != nullptr)
      return *id->second.stringValue();
  }
  return std::nullopt;
}

// Counts of zero get no line: two people, no groups and the organisation give two lines. The list
// is never empty, since an unshared item gets its own text.
QStringList AssistantDetailModel::sharingLines() const {
  const SharingSummary summary = sharingSummary(item_.data, ownProfileId());
  if (!summary.shared()) return {localizedText("ASSISTANTS.DETAILS.NOT_SHARED")};
  QStringList out;
  if (summary.people > 0)
    out.push_back(localizedText("ASSISTANTS.DETAILS.SHARED_WITH_PEOPLE_COUNT", {{"count", std::to_string(summary.people)}}));
  if (summary.groups > 0)
    out.push_back(localizedText("ASSISTANTS.DETAILS.SHARED_WITH_GROUP_COUNT", {{"count", std::to_string(summary.groups)}}));
  if (summary.organisation) out.push_back(localizedText("ASSISTANTS.SHARED_WITH_ORGANIZATION"));
  return out;
}

QString AssistantDetailModel::sharedNames() const {
  const SharingSummary summary = sharingSummary(item_.data, ownProfileId());
  QStringList names;
  for (const auto& name : summary.names) names.push_back(app::toQString(name));
  return names.join(QStringLiteral(", "));
}

// Three conditions must hold together: an assistant, a user who may manage it, and a record that
// is not under review.
bool AssistantDetailModel::showsCode() const {
  return item_.kind == ItemKind::assistant && canManage() && recordPublishStatus(item_.data) != "review";
}

QVariantList AssistantDetailModel::chats() const {
  QVariantList out;
  // Each date relative to now, in words of the interface language
  // ("yesterday", "3 weeks ago").
  const auto now = std::chrono::system_clock::now();
  // The language and the current time are taken once before the loop, so the rows are measured
  // against the same moment.
  const std::string language = foundation::L10n::sharedLanguage();
  for (const auto& chat : chats_) {
    QString when;
    // A chat without a date keeps an empty text here and still gets its row.
    if (chat.date)
      when = app::toQString(core::relativeDateText(core::fromUnixMillis(chat.date->toUnixMillis()), now, language));
    out.push_back(QVariantMap{{"id", app::toQString(chat.id)},
                              {"title", chat.title.empty() ? localizedText("CHAT.NEW_CHAT") : app::toQString(chat.title)},
                              {"date", when}});
  }
  return out;
}

// Empty for a user who may not manage the item, so the prompt does not reach the view through this
// property.
QString AssistantDetailModel::instructions() const {
  if (item_.kind == ItemKind::workflow || !canManage()) return {};
  const auto found = item_.data.find("systeemPrompt");
  return found != item_.data.end() && found->second.stringValue() != nullptr ? app::toQString(*found->second.stringValue())
                                                                              : QString();
}

// The first changed() shows the share code and the recorded name without waiting for the network.
// Earlier chats stay in chats_ until the job replaces them; chatsLoaded_ tells the view that a new
// read is under way.
void AssistantDetailModel::load() {
  code_ = app::toQString(services_.shareCode ? services_.shareCode(item_.recordID)
                                    : assistantShareCode(item_.recordID, clockHourOf(std::chrono::system_clock::now())));
  creatorName_ = recordedCreatorName(item_.data);
  chatsLoaded_ = false;
  ++revision_;
  Q_EMIT changed();
  backend::Backend* store = services_.backend;
  // With no backend there is nothing to wait for, so loading ends here and the view does not stay
  // in its loading state.
  if (store == nullptr) {
    chatsLoaded_ = true;
    Q_EMIT changed();
    return;
  }
  // The job works on these copies because it runs beside this object and must not read its
  // members. `store` is a plain pointer, so the backend has to outlive the job.
  const std::string uid = services_.context.uid;
  const std::string tenant = services_.context.tenant.tenant;
  const std::string creator = recordCreatedBy(item_.data);
  const std::string link = chatLinkField(item_);
  const std::string recordId = item_.recordID;
  QPointer<AssistantDetailModel> self(this);
  jobs_.start([self, store, uid, tenant, creator, link, recordId](std::stop_token stop) {
    std::optional<std::string> name;
    // An account is read just for another creator. The user's own items are recognised by uid, and
    // an empty id would make no valid path.
    if (!creator.empty() && creator != uid) {
      // Has its own catch, so an account that cannot be read leaves `name` empty and the chats are
      // still fetched.
      try {
        const auto snapshot = store->database().get(backend::DocumentPath::fromSegments({"accounts", creator}),
                                                    backend::Source::defaultSource, stop);
        if (snapshot.exists()) name = accountName(*snapshot.data);
      } catch (const std::exception&) {
      }
    }
    std::vector<ItemChat> chats;
    try {
      foundation::FlamelinkStore records(*store, uid, tenant);
      // The link field holds the item's id as text and differs per kind. The filter on the creator
      // keeps out other users' chats with the same item.
      const auto request = backend::Query(backend::CollectionPath::fromSegments({"chats"}))
                               .whereEqualTo(backend::FieldPath(link), DocumentValue(recordId))
                               .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), DocumentValue(uid))
                               .whereEqualTo(backend::FieldPath("_fl_meta_.status"), DocumentValue("publish"))
                               .limit(kItemChatLimit);
      const auto snapshot = records.database("chats").query(request, backend::Source::defaultSource, stop);
      for (const auto& doc : snapshot.documents)
        if (doc.exists()) chats.push_back(itemChat(doc.id(), *doc.data));
    } catch (const std::exception&) {
      // A failed read shows as no chats.
      chats.clear();
    }
    sortChats(chats);
    // Members are written inside this posted function and not in the job. The pointer is tested
    // again because the window may have closed in the meantime.
    app::postGuarded(self, [self, name, chats = std::move(chats)]() mutable {
      AssistantDetailModel* m = self.data();
      if (m == nullptr) return;
      // Without a name from the account, the one from the record that load() set stays.
      if (name) m->creatorName_ = name;
      m->chats_ = std::move(chats);
      m->chatsLoaded_ = true;
      ++m->revision_;
      Q_EMIT m->changed();
    });
  });
}

void AssistantDetailModel::toggleFavorite() {
  if (AssistantsModel* library = services_.library.data()) library->toggleFavorite(key());
}

// Tests again at the moment of the click, since the connection may have been lost after the button
// was drawn.
void AssistantDetailModel::start() {
  AssistantsModel* library = services_.library.data();
  if (library != nullptr && startFailure().isEmpty()) library->startKey(key());
}

void AssistantDetailModel::edit() {
  if (canEdit()) AssistantEditorHub::shared().edit(key());
}

void AssistantDetailModel::copyCode() {
  // Copies the code that the last load() made, which is the one on screen; it is not computed
  // again here.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(code_);
  if (AssistantsModel* library = services_.library.data()) library->announce(localizedText("ASSISTANT_SHARE.LINK_COPIED"));
}

void AssistantDetailModel::openChat(const QString& chatId) {
  if (services_.openChat) services_.openChat(chatId);
}

}  // namespace corvane::assistants
