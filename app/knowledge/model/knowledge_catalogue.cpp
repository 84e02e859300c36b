/*
 * Turns stored documents of several kinds into entries of one shape, and answers from those
 * entries what each view lists, counts and finds. A builder gives no entry for a record that the
 * user may not see or that lacks a needed id; otherwise it fills in section, view, search text and
 * key. That key, a prefix plus the record's id, links the entry to the account's favourites.
 * KnowledgeState filters its entries anew when asked, so its answers follow the current entries
 * and pins. Reading the bundle from disk stands apart from this flow.
 */
#include "knowledge/model/knowledge_catalogue.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>

#include "corvane/core/name_collation.h"
#include "corvane/foundation/l10n.h"
#include "knowledge/model/knowledge_records.h"

namespace corvane::knowledge {

using backend::DocumentValue;

namespace {

struct ViewRow {
  KnowledgeView view;
  std::string_view raw;
  KnowledgeSection section;
  std::string_view image;
};

// savedViewOf reads the raw names back from accounts and titleKey builds text keys from them, so
// renaming one loses saved views and titles. A new view also needs the array size raised and a
// place in viewsOf, which sets the order within a section.
constexpr std::array<ViewRow, 15> kViews{{
    {KnowledgeView::overview, "overzicht", KnowledgeSection::personal, "pin"},
    {KnowledgeView::notes, "notities", KnowledgeSection::personal, "note.text"},
    {KnowledgeView::newVideos, "nieuw", KnowledgeSection::platform, "sparkles.tv"},
    {KnowledgeView::videos, "videos", KnowledgeSection::platform, "play.rectangle"},
    {KnowledgeView::courses, "cursussen", KnowledgeSection::platform, "graduationcap"},
    {KnowledgeView::news, "nieuws", KnowledgeSection::platform, "newspaper"},
    {KnowledgeView::boardDocuments, "bestuur-documenten", KnowledgeSection::board, "doc.text"},
    {KnowledgeView::boardAssistants, "bestuur-assistenten", KnowledgeSection::board, "sparkles"},
    {KnowledgeView::boardTemplates, "bestuur-sjablonen", KnowledgeSection::board, "doc.richtext"},
    {KnowledgeView::boardLinks, "bestuur-links", KnowledgeSection::board, "link"},
    {KnowledgeView::schoolDocuments, "school-documenten", KnowledgeSection::school, "doc.text"},
    {KnowledgeView::schoolDepartments, "school-afdelingen", KnowledgeSection::school, "person.3"},
    {KnowledgeView::schoolAssistants, "school-assistenten", KnowledgeSection::school, "sparkles"},
    {KnowledgeView::schoolTemplates, "school-sjablonen", KnowledgeSection::school, "doc.richtext"},
    {KnowledgeView::schoolLinks, "school-links", KnowledgeSection::school, "link"},
}};

const ViewRow& rowOf(KnowledgeView view) {
  for (const ViewRow& row : kViews)
    if (row.view == view) return row;
  // Reached only by a view without a row, which then gets the name, section and image of the
  // overview.
  return kViews.front();
}

std::optional<double> numberField(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  // The test is on whether there is a boolean, not on its value, so true and false both give none
  // instead of a number.
  if (found == data.end() || found->second.boolValue()) return std::nullopt;
  return found->second.numberValue();
}

std::optional<bool> boolField(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  if (found == data.end()) return std::nullopt;
  return found->second.boolValue();
}

std::vector<std::string> textList(const backend::DocumentData& data, std::string_view key) {
  std::vector<std::string> out;
  const auto found = data.find(key);
  if (found == data.end() || found->second.arrayValue() == nullptr) return out;
  for (const DocumentValue& element : *found->second.arrayValue()) {
    // One element that isn't text empties the whole list; callers can't tell this from a missing
    // field.
    if (element.stringValue() == nullptr) return {};
    out.push_back(*element.stringValue());
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ' ';
    out += parts[i];
  }
  return out;
}

// The scheme alone has 8 characters, so a size above 8 means that something follows it.
bool isHttpsAddress(const std::string* text) {
  return text != nullptr && text->rfind("https://", 0) == 0 && text->size() > 8;
}

// Takes the school from a reference, where a path "schools/s1" gives "s1", or from the "id" of a
// map. Other shapes give none, the same as a record without a school.
std::optional<std::string> recordSchool(const backend::DocumentData& record) {
  const auto found = record.find("school");
  if (found == record.end()) return std::nullopt;
  if (const backend::DocumentReference* ref = found->second.referenceValue()) {
    const std::size_t slash = ref->path.rfind('/');
    return slash == std::string::npos ? ref->path : ref->path.substr(slash + 1);
  }
  if (const DocumentValue* id = found->second.member("id"); id != nullptr && id->stringValue() != nullptr)
    return *id->stringValue();
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(KnowledgeSection section) noexcept {
  switch (section) {
    case KnowledgeSection::platform: return "platform";
    case KnowledgeSection::personal: return "personal";
    case KnowledgeSection::school: return "school";
    case KnowledgeSection::board: return "board";
  }
  return "platform";
}

std::optional<KnowledgeSection> sectionFromRaw(std::string_view raw) noexcept {
  for (const KnowledgeSection s :
       {KnowledgeSection::platform, KnowledgeSection::personal, KnowledgeSection::school, KnowledgeSection::board})
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

std::string_view rawValue(KnowledgeView view) noexcept { return rowOf(view).raw; }

std::optional<KnowledgeView> viewFromRaw(std::string_view raw) noexcept {
  for (const ViewRow& row : kViews)
    if (row.raw == raw) return row.view;
  return std::nullopt;
}

KnowledgeSection sectionOf(KnowledgeView view) noexcept { return rowOf(view).section; }

// Built once on first use and kept, so the returned reference stays valid. A section left out of
// the map would make at() throw.
const std::vector<KnowledgeView>& viewsOf(KnowledgeSection section) {
  static const std::map<KnowledgeSection, std::vector<KnowledgeView>> kSections{
      {KnowledgeSection::platform,
       {KnowledgeView::newVideos, KnowledgeView::videos, KnowledgeView::courses, KnowledgeView::news}},
      {KnowledgeSection::personal, {KnowledgeView::overview, KnowledgeView::notes}},
      {KnowledgeSection::school,
       {KnowledgeView::schoolDocuments, KnowledgeView::schoolDepartments, KnowledgeView::schoolAssistants,
        KnowledgeView::schoolTemplates, KnowledgeView::schoolLinks}},
      {KnowledgeSection::board,
       {KnowledgeView::boardDocuments, KnowledgeView::boardAssistants, KnowledgeView::boardTemplates,
        KnowledgeView::boardLinks}},
  };
  return kSections.at(section);
}

std::string_view systemImage(KnowledgeView view) noexcept { return rowOf(view).image; }

// "bestuur-documenten" and "school-documenten" both become "KENNISBANK.VIEWS.DOCUMENTEN", so the
// two sections share one title text. The inner loop searches again after each erase and ends when
// the prefix is gone.
std::string titleKey(KnowledgeView view) {
  std::string raw(rawValue(view));
  for (const std::string_view prefix : {std::string_view("bestuur-"), std::string_view("school-")})
    for (std::size_t at = raw.find(prefix); at != std::string::npos; at = raw.find(prefix)) raw.erase(at, prefix.size());
  for (char& c : raw) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "KENNISBANK.VIEWS." + raw;
}

std::string_view rawValue(KnowledgeEntry::Kind kind) noexcept {
  switch (kind) {
    case KnowledgeEntry::Kind::documentation: return "documentation";
    case KnowledgeEntry::Kind::news: return "news";
    case KnowledgeEntry::Kind::knowledge: return "knowledge";
    case KnowledgeEntry::Kind::assistant: return "assistant";
    case KnowledgeEntry::Kind::template_: return "template";
  }
  return "documentation";
}

std::optional<std::string> KnowledgeEntry::linkType() const {
  if (const std::string* text = textField(data, "linkType")) return *text;
  return std::nullopt;
}

// The first element of "afbeelding" counts only when it is a reference, and the last segment of
// its path is the id. Otherwise the content item decides; an entry without one, such as an
// assistant, then has no image id.
std::optional<std::string> KnowledgeEntry::imageID() const {
  if (const auto found = data.find("afbeelding"); found != data.end())
    if (const auto* list = found->second.arrayValue(); list != nullptr && !list->empty())
      if (const backend::DocumentReference* ref = list->front().referenceValue()) {
        const std::size_t slash = ref->path.rfind('/');
        return slash == std::string::npos ? ref->path : ref->path.substr(slash + 1);
      }
  if (content) return content->imageID();
  return std::nullopt;
}

// Here "afbeelding" is read as a text, where imageID expects a list. A value that is no https
// address is passed over, so "afbeeldingUrl" still gets its turn.
std::optional<std::string> KnowledgeEntry::imageURL() const {
  if (const std::string* image = textField(data, "afbeelding"); isHttpsAddress(image)) return *image;
  if (const std::string* image = textField(data, "afbeeldingUrl"); isHttpsAddress(image)) return *image;
  return std::nullopt;
}

bool KnowledgeUser::has(std::string_view role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }
bool KnowledgeUser::isAdmin() const { return has("admin") || has("badmin") || has("super"); }
bool KnowledgeUser::isBoardAdmin() const { return has("badmin") || has("super"); }
// "leerling" wins over all other roles. Without it, admins and staff are no students, while a user
// with no roles at all counts as one and so sees only what is open to students.
bool KnowledgeUser::isStudent() const {
  if (has("leerling")) return true;
  if (isAdmin()) return false;
  return !has("medewerker");
}

// The order matters beyond display: when this list is handed to search, it ranks the results.
std::vector<KnowledgeSection> visibleSections(std::string_view tenant) {
  if (tenant == "default") return {KnowledgeSection::platform, KnowledgeSection::personal};
  return {KnowledgeSection::platform, KnowledgeSection::personal, KnowledgeSection::school, KnowledgeSection::board};
}

// The lowest order number counts as the latest. The strict comparison keeps the first of two
// entries with equal numbers, so a tie is settled by their position in entries.
std::optional<KnowledgeEntry> KnowledgeState::latestVideo() const {
  const KnowledgeEntry* best = nullptr;
  for (const KnowledgeEntry& entry : entries)
    if (entry.view == KnowledgeView::videos && entry.linkType() == "video" && (best == nullptr || entry.order < best->order))
      best = &entry;
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::vector<KnowledgeView> KnowledgeState::views(KnowledgeSection section) const {
  std::vector<KnowledgeView> out;
  // Until loading is done the view of new videos stays listed, since a lack of videos says nothing
  // yet.
  const bool noLatest = loaded && !latestVideo();
  for (const KnowledgeView view : viewsOf(section)) {
    if (view == KnowledgeView::newVideos && noLatest) continue;
    if (view == KnowledgeView::schoolDepartments && departments.empty()) continue;
    out.push_back(view);
  }
  return out;
}

// The overview and the new videos keep the order of entries; the other views are sorted by order
// number. That sort is stable, so entries that share a number, such as kLastOrder, don't change
// places between calls.
std::vector<KnowledgeEntry> KnowledgeState::list(KnowledgeView view) const {
  std::vector<KnowledgeEntry> out;
  if (view == KnowledgeView::overview) {
    for (const KnowledgeEntry& entry : entries)
      if (pins.contains(entry.key)) out.push_back(entry);
    return out;
  }
  if (view == KnowledgeView::newVideos) {
    // The latest video is left out of this list, because latestVideo hands it out separately;
    // count adds it back.
    const auto latest = latestVideo();
    for (const KnowledgeEntry& entry : entries)
      if (entry.view == KnowledgeView::videos && entry.linkType() == "video" && (!latest || latest->key != entry.key))
        out.push_back(entry);
    if (out.size() > 6) out.resize(6);
    return out;
  }
  for (const KnowledgeEntry& entry : entries)
    if (entry.view == view) out.push_back(entry);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return out;
}

std::size_t KnowledgeState::count(KnowledgeView view) const {
  switch (view) {
    case KnowledgeView::overview: return list(view).size();
    case KnowledgeView::notes: return noteCount;
    // With 8 videos the list is cut to 6 of the remaining 7, and the latest makes it 7. With no
    // videos the sum is 0 + 0.
    case KnowledgeView::newVideos: return list(view).size() + (latestVideo() ? 1 : 0);
    case KnowledgeView::schoolDepartments: {
      // An entry in two departments appears in two groups; the set of keys counts it once.
      std::set<std::string> keys;
      for (const auto& [name, list] : departmentGroups())
        for (const KnowledgeEntry& entry : list) keys.insert(entry.key);
      return keys.size();
    }
    default: break;
  }
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                [&](const KnowledgeEntry& e) { return e.view == view; }));
}

// Groups follow the order of departments, and a department without entries still gets an empty
// group. A department that only an entry mentions gets none. The names must match exactly,
// including case.
std::vector<std::pair<std::string, std::vector<KnowledgeEntry>>> KnowledgeState::departmentGroups() const {
  std::vector<std::pair<std::string, std::vector<KnowledgeEntry>>> groups;
  for (const std::string& name : departments) {
    std::vector<KnowledgeEntry> list;
    for (const KnowledgeEntry& entry : entries)
      if (std::find(entry.departments.begin(), entry.departments.end(), name) != entry.departments.end())
        list.push_back(entry);
    // Titles are compared by the rules of the app's language. A plain byte comparison would put a
    // title starting with é after one starting with z.
    core::NameCollation::forLanguage(foundation::L10n::sharedLanguage())
        .sort(list, [](const KnowledgeEntry& entry) -> const std::string& { return entry.title; });
    groups.emplace_back(name, std::move(list));
  }
  return groups;
}

std::vector<KnowledgeEntry> KnowledgeState::search(std::string_view query,
                                                   const std::vector<KnowledgeSection>& visible) const {
  const std::string needle = lowercasedText(trimmedText(query));
  // An empty needle is found in any text, so without this a blank query would return all entries.
  if (needle.empty()) return {};
  // The position in visible is the rank, so entries of its first section come first. A section
  // missing there ranks 9, behind the at most four that visibleSections gives; its entries move to
  // the end but are not dropped.
  auto rank = [&](KnowledgeSection section) {
    const auto at = std::find(visible.begin(), visible.end(), section);
    return at == visible.end() ? 9 : static_cast<int>(at - visible.begin());
  };
  std::vector<KnowledgeEntry> out;
  for (const KnowledgeEntry& entry : entries)
    if (lowercasedText(entry.searchText).find(needle) != std::string::npos ||
        lowercasedText(entry.title).find(needle) != std::string::npos)
      out.push_back(entry);
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    const int ra = rank(a.section);
    const int rb = rank(b.section);
    if (ra != rb) return ra < rb;
    return a.order < b.order;
  });
  return out;
}

// One matching pair of role and flag is enough. A flag that is missing or no boolean grants
// nothing, so a record without flags stays hidden from every user, admins included.
bool isVisibleToRoles(const backend::DocumentData& record, const KnowledgeUser& user) {
  if (user.isAdmin() && boolField(record, "admin") == true) return true;
  if (user.has("medewerker") && boolField(record, "medewerker") == true) return true;
  if (user.isStudent()) {
    if (const auto flag = boolField(record, "leerling")) return *flag;
  }
  return false;
}

// Limits a record only when it names a school. Board admins then see it whatever the school; other
// users need the same schoolID, and a user without one sees only records that name no school.
bool isVisibleToSchool(const backend::DocumentData& record, const KnowledgeUser& user) {
  if (record.empty()) return true;
  const auto school = recordSchool(record);
  if (!school) return true;
  if (user.isBoardAdmin()) return true;
  return user.schoolID && *user.schoolID == *school;
}

KnowledgeEntry cmsEntry(const std::string& id, const backend::DocumentData& data, const std::string& database,
                        KnowledgeSection section, KnowledgeView view, std::string_view keyPrefix,
                        std::string_view language) {
  // Translations are kept under two letters, so "nl-NL" looks under "nl".
  const std::string lang(language.substr(0, 2));
  const DocumentValue* tr = nullptr;
  if (const auto translations = data.find("translations"); translations != data.end())
    if (const DocumentValue* own = translations->second.member(lang); own != nullptr && own->mapValue() != nullptr)
      tr = own;
  // Falls back field by field: a translated title can stand beside an untranslated description,
  // and an empty translation counts as missing.
  auto text = [&](std::string_view key) {
    if (tr != nullptr)
      if (const DocumentValue* value = tr->member(key); value && value->stringValue() && !value->stringValue()->empty())
        return *value->stringValue();
    const std::string* plain = textField(data, key);
    return plain != nullptr ? *plain : std::string();
  };
  KnowledgeEntry entry;
  entry.title = text("titel");
  entry.description = text("beschrijving");
  const std::string* linkType = textField(data, "linkType");
  entry.systemImage = linkType == nullptr         ? "arrow.up.forward.square"
                      : *linkType == "e-learning" ? "graduationcap"
                      : *linkType == "video"      ? "play.circle"
                      : *linkType == "sidebar"    ? "sidebar.right"
                                                  : "arrow.up.forward.square";
  // Title and description are searched in the user's language, as translated above. Category and
  // tags come straight from the record, so a search finds them only as stored.
  std::vector<std::string> parts{entry.title, entry.description};
  const std::string* category = textField(data, "categorie");
  parts.push_back(category != nullptr ? *category : std::string());
  for (const std::string& tag : textList(data, "tags")) parts.push_back(tag);
  // The prefix keeps records of different sources apart when their ids are equal: id "v1" becomes
  // "platform:v1" or "school-link:v1". Favourites hold this key, so changing a prefix detaches the
  // stored ones.
  entry.key = std::string(keyPrefix) + id;
  entry.kind = KnowledgeEntry::Kind::documentation;
  entry.section = section;
  entry.view = view;
  entry.order = numberField(data, "order").value_or(kLastOrder);
  entry.searchText = joined(parts);
  entry.data = data;
  entry.content = NativeContentItem{id, database, NativeContentItem::Kind::knowledge, data, std::string(language)};
  return entry;
}

std::optional<KnowledgeEntry> platformEntry(const std::string& id, const backend::DocumentData& data,
                                            const KnowledgeUser& user) {
  if (!isVisibleToRoles(data, user) || !isVisibleToSchool(data, user)) return std::nullopt;
  const std::string* linkType = textField(data, "linkType");
  // Courses have conditions of their own: the default tenant gets none, and a "previewOf" text,
  // even an empty one, keeps a course out.
  if (linkType != nullptr && *linkType == "e-learning") {
    if (user.tenant == "default") return std::nullopt;
    if (textField(data, "previewOf") != nullptr) return std::nullopt;
    return cmsEntry(id, data, "default", KnowledgeSection::platform, KnowledgeView::courses, "platform:", user.language);
  }
  // Records with another linkType, or none, land here as well. That is why latestVideo and the
  // list of new videos test for "video" again.
  return cmsEntry(id, data, "default", KnowledgeSection::platform, KnowledgeView::videos, "platform:", user.language);
}

std::optional<KnowledgeEntry> newsEntry(const std::string& id, const backend::DocumentData& data,
                                        const KnowledgeUser& user) {
  // Only the roles decide about news; a "school" in the record has no effect.
  if (!isVisibleToRoles(data, user)) return std::nullopt;
  NativeContentItem item{id, "default", NativeContentItem::Kind::news, data, user.language};
  KnowledgeEntry entry;
  entry.title = item.localizedValue("titel");
  entry.description = item.localizedValue("korteBeschrijving");
  const std::string* category = textField(data, "categorie");
  entry.systemImage = category != nullptr && *category == "Update" ? "arrow.triangle.2.circlepath" : "newspaper";
  std::vector<std::string> parts{entry.title, entry.description};
  for (const std::string& tag : textList(data, "tags")) parts.push_back(tag);
  entry.searchText = joined(parts);
  entry.key = "nieuws:" + id;
  entry.kind = KnowledgeEntry::Kind::news;
  entry.section = KnowledgeSection::platform;
  entry.view = KnowledgeView::news;
  entry.order = numberField(data, "order").value_or(kLastOrder);
  entry.data = data;
  // Moved only now, because the title and description above are read from item.
  entry.content = std::move(item);
  return entry;
}

std::optional<KnowledgeEntry> linkEntry(const std::string& id, const backend::DocumentData& data,
                                        const KnowledgeUser& user) {
  if (!isVisibleToRoles(data, user) || !isVisibleToSchool(data, user)) return std::nullopt;
  const auto school = data.find("school");
  // A missing and a null school both mean a link for the whole board. Both branches name the
  // user's tenant as the database, where platform records and news name "default".
  if (school == data.end() || school->second.isNull())
    return cmsEntry(id, data, user.tenant, KnowledgeSection::board, KnowledgeView::boardLinks, "bestuur-link:",
                    user.language);
  return cmsEntry(id, data, user.tenant, KnowledgeSection::school, KnowledgeView::schoolLinks, "school-link:",
                  user.language);
}

std::optional<KnowledgeEntry> centralKnowledgeEntry(const backend::DocumentData& file) {
  const std::string* id = textField(file, "id");
  if (id == nullptr) return std::nullopt;
  KnowledgeEntry entry;
  const std::string* title = textField(file, "title");
  const std::string* fileName = textField(file, "fileName");
  // The file name and then the id step in only when the field before them is absent; an empty
  // title is kept. The description below does treat empty as absent and then shows the type.
  entry.title = title != nullptr ? *title : fileName != nullptr ? *fileName : *id;
  const std::string* scope = textField(file, "scope");
  const bool isTenant = scope != nullptr && *scope == "tenant";
  const std::string* description = textField(file, "description");
  const std::string* type = textField(file, "type");
  entry.description = description != nullptr && !description->empty() ? *description
                      : type != nullptr                                ? *type
                                                                       : std::string();
  // A file without a number gets 0 and sorts ahead of files numbered from 1, whereas CMS and news
  // entries get kLastOrder.
  entry.order = numberField(file, "order").value_or(0);
  std::vector<std::string> parts{entry.title, entry.description, type != nullptr ? *type : std::string()};
  for (const std::string& tag : textList(file, "tags")) parts.push_back(tag);
  entry.searchText = joined(parts);
  entry.departments = textList(file, "departments");
  entry.key = "kennis:" + *id;
  entry.kind = KnowledgeEntry::Kind::knowledge;
  // A scope other than "tenant", or none at all, puts the file with the school.
  entry.section = isTenant ? KnowledgeSection::board : KnowledgeSection::school;
  entry.view = isTenant ? KnowledgeView::boardDocuments : KnowledgeView::schoolDocuments;
  entry.systemImage = "doc.text";
  entry.data = file;
  return entry;
}

std::optional<KnowledgeEntry> assistantEntry(const backend::DocumentData& record, const KnowledgeUser& user) {
  const std::string* id = textField(record, "id");
  if (id == nullptr || id->starts_with("systeem-")) return std::nullopt;
  if (const std::string* type = textField(record, "type"); type != nullptr && *type == "workflow") return std::nullopt;
  const bool shared = boolField(record, "isBestuurBreedGedeeldMetMedewerkers").value_or(false);
  // Testing schoolID here lets ownSchool read *user.schoolID, since && stops before it when
  // staffAtSchool is false. The null tests below depend on the same order.
  const bool staffAtSchool = user.schoolID && (user.has("medewerker") || user.has("admin") || user.has("badmin"));
  const std::string* ownership = textField(record, "ownership");
  const std::string* ownerSchool = textField(record, "ownerSchoolId");
  const std::string* visibility = textField(record, "zichtbaarheid");
  // A school assistant without "zichtbaarheid" counts as visible to the staff of that school; only
  // "persoonlijk" holds it back.
  const bool ownSchool = staffAtSchool && ownership != nullptr && *ownership == "school" && ownerSchool != nullptr &&
                         *ownerSchool == *user.schoolID && (visibility == nullptr || *visibility != "persoonlijk");
  if (!shared && !ownSchool) return std::nullopt;
  KnowledgeEntry entry;
  const std::string* name = textField(record, "naam");
  entry.title = name != nullptr && !name->empty() ? *name : *id;
  const std::string* description = textField(record, "beschrijving");
  entry.description = description != nullptr ? *description : std::string();
  entry.systemImage = boolField(record, "isSpraakChatBot") == true ? "waveform" : "sparkles";
  entry.searchText = entry.title + " " + entry.description;
  entry.key = "assistent:" + *id;
  entry.kind = KnowledgeEntry::Kind::assistant;
  // An assistant that is shared and also belongs to the user's school goes to the board section
  // only, so it appears once.
  entry.section = shared ? KnowledgeSection::board : KnowledgeSection::school;
  entry.view = shared ? KnowledgeView::boardAssistants : KnowledgeView::schoolAssistants;
  entry.data = record;
  return entry;
}

// Board templates come first, then those of the school. An element that is no map or has no id is
// skipped by itself and the rest of the list stays.
std::vector<KnowledgeEntry> templateEntries(const backend::DocumentData& answer) {
  struct Row {
    const char* scope;
    const char* answerKey;
    KnowledgeSection section;
    KnowledgeView view;
  };
  static constexpr std::array<Row, 2> kRows{{
      {"board", "tenantTemplates", KnowledgeSection::board, KnowledgeView::boardTemplates},
      {"school", "schoolTemplates", KnowledgeSection::school, KnowledgeView::schoolTemplates},
  }};
  std::vector<KnowledgeEntry> out;
  for (const Row& row : kRows) {
    const auto list = answer.find(row.answerKey);
    if (list == answer.end() || list->second.arrayValue() == nullptr) continue;
    for (const DocumentValue& element : *list->second.arrayValue()) {
      const DocumentValue::Map* item = element.mapValue();
      if (item == nullptr) continue;
      const std::string* id = textField(*item, "id");
      if (id == nullptr) continue;
      KnowledgeEntry entry;
      const std::string* name = textField(*item, "name");
      entry.title = name != nullptr ? *name : *id;
      const std::string* description = textField(*item, "description");
      entry.description = description != nullptr ? *description : std::string();
      // The scope keeps equal ids apart: "t1" gives "sjabloon:board:t1" and "sjabloon:school:t1",
      // which can be pinned independently.
      entry.key = "sjabloon:" + std::string(row.scope) + ":" + *id;
      entry.searchText = entry.title + " " + entry.description;
      if (const auto audience = item->find("audience"); audience != item->end() && audience->second.mapValue()) {
        const DocumentValue::Map& map = *audience->second.mapValue();
        // The list counts only in the mode "departments". In another mode a list left in the
        // record is ignored, and the template joins no department group.
        if (const std::string* mode = textField(map, "mode"); mode != nullptr && *mode == "departments")
          entry.departments = textList(map, "departments");
      }
      entry.systemImage = "doc.richtext";
      entry.kind = KnowledgeEntry::Kind::template_;
      entry.section = row.section;
      entry.view = row.view;
      entry.data = *item;
      out.push_back(std::move(entry));
    }
  }
  return out;
}

// Assistants are stored by bare id in a field of their own and get their prefix here, so that a
// pin equals an entry's key: "a1" becomes "assistent:a1", just as assistantEntry writes it.
// toggledFavourite takes the prefix off again.
std::set<std::string, std::less<>> pinsOf(const backend::DocumentData& account) {
  std::set<std::string, std::less<>> pins;
  for (const std::string& key : textList(account, "kennisbankFavorieten")) pins.insert(key);
  for (const std::string& id : textList(account, "favorietAssistentIds")) pins.insert("assistent:" + id);
  return pins;
}

// Works out the complete new list for the one field that changes; writing it is left to the
// caller. "assistent:a1" gives the field "favorietAssistentIds" and the id "a1", while other keys
// go whole into "kennisbankFavorieten".
FavouriteChange toggledFavourite(const backend::DocumentData& account, const std::set<std::string, std::less<>>& pins,
                                 std::string_view key) {
  static constexpr std::string_view kAssistant = "assistent:";
  FavouriteChange change;
  std::string id(key);
  if (key.starts_with(kAssistant)) {
    change.field = "favorietAssistentIds";
    id = std::string(key.substr(kAssistant.size()));
  } else {
    change.field = "kennisbankFavorieten";
  }
  change.ids = textList(account, change.field);
  // Whether to add or remove follows from pins, not from the account's list. Removal takes out
  // every copy of the id, so a duplicate can't keep the favourite alive.
  change.wasFavourite = pins.contains(key);
  if (change.wasFavourite)
    change.ids.erase(std::remove(change.ids.begin(), change.ids.end(), id), change.ids.end());
  else
    change.ids.push_back(id);
  return change;
}

// A stored name that matches no view gives none, just like a missing state, so the caller needs
// only one fallback.
std::optional<KnowledgeView> savedViewOf(const backend::DocumentData& account) {
  const auto state = account.find("kennisbankStaat");
  if (state == account.end()) return std::nullopt;
  const DocumentValue* view = state->second.member("view");
  if (view == nullptr || view->stringValue() == nullptr) return std::nullopt;
  return viewFromRaw(*view->stringValue());
}

std::string readKnowledgeBundle(const std::filesystem::path& file) {
  std::error_code failure;
  const auto size = std::filesystem::file_size(file, failure);
  // Tested before the buffer is allocated, so an oversized file takes no memory. A missing file
  // ends here too, through the error code instead of a filesystem exception.
  if (failure || size == 0 || size > kMaxKnowledgeBundleBytes) throw KnowledgeBundleRefused();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw KnowledgeBundleRefused();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // Fewer bytes than expected, for example because the file shrank after its size was taken, are
  // refused; otherwise the text would end in the NULs the buffer was filled with.
  if (in.gcount() != static_cast<std::streamsize>(size)) throw KnowledgeBundleRefused();
  return bytes;
}

}  // namespace corvane::knowledge
