#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/backend/document_value.h"
#include "knowledge/model/content_item.h"

namespace corvane::knowledge {

// The catalogue of the knowledge base: four sections, fifteen views (their
// raw values are also what the account record keeps as the last view) and
// the entries every source produces.
enum class KnowledgeSection { platform, personal, school, board };

enum class KnowledgeView {
  overview,
  notes,
  newVideos,
  videos,
  courses,
  news,
  boardDocuments,
  boardAssistants,
  boardTemplates,
  boardLinks,
  schoolDocuments,
  schoolDepartments,
  schoolAssistants,
  schoolTemplates,
  schoolLinks,
};

std::string_view rawValue(KnowledgeSection section) noexcept;
std::optional<KnowledgeSection> sectionFromRaw(std::string_view raw) noexcept;
std::string_view rawValue(KnowledgeView view) noexcept;
std::optional<KnowledgeView> viewFromRaw(std::string_view raw) noexcept;
KnowledgeSection sectionOf(KnowledgeView view) noexcept;
const std::vector<KnowledgeView>& viewsOf(KnowledgeSection section);
std::string_view systemImage(KnowledgeView view) noexcept;
// "KENNISBANK.VIEWS." and the raw value without "bestuur-"/"school-", upper case.
std::string titleKey(KnowledgeView view);

// Records without an order sort after all others.
inline constexpr double kLastOrder = 9223372036854775808.0;

struct KnowledgeEntry {
  enum class Kind { documentation, news, knowledge, assistant, template_ };

  std::string key;  // source prefix + record id
  Kind kind = Kind::documentation;
  KnowledgeSection section = KnowledgeSection::platform;
  KnowledgeView view = KnowledgeView::videos;
  std::string title;
  std::string description;
  std::string systemImage;
  double order = kLastOrder;
  std::string searchText;
  std::vector<std::string> departments;
  backend::DocumentData data;
  std::optional<NativeContentItem> content;

  std::optional<std::string> linkType() const;
  // The first reference of "afbeelding", else the content item's image.
  std::optional<std::string> imageID() const;
  // "afbeelding", else "afbeeldingUrl", when it is an https address.
  std::optional<std::string> imageURL() const;
};

std::string_view rawValue(KnowledgeEntry::Kind kind) noexcept;

// Who the user is, as the sources and predicates read it.
struct KnowledgeUser {
  std::string uid;
  std::string tenant;  // "default" for the central tenant
  std::vector<std::string> roles;
  std::optional<std::string> schoolID;
  std::string language = "nl";  // the interface language code

  bool has(std::string_view role) const;
  bool isAdmin() const;
  bool isBoardAdmin() const;
  bool isStudent() const;
};

std::vector<KnowledgeSection> visibleSections(std::string_view tenant);

// The entries, notes and pins of one user, and what the views show of them.
struct KnowledgeState {
  std::vector<KnowledgeEntry> entries;
  std::set<std::string, std::less<>> pins;
  std::vector<std::string> departments;
  std::size_t noteCount = 0;
  bool loaded = false;

  std::optional<KnowledgeEntry> latestVideo() const;
  std::vector<KnowledgeView> views(KnowledgeSection section) const;
  std::vector<KnowledgeEntry> list(KnowledgeView view) const;
  std::size_t count(KnowledgeView view) const;
  std::vector<std::pair<std::string, std::vector<KnowledgeEntry>>> departmentGroups() const;
  std::vector<KnowledgeEntry> search(std::string_view query, const std::vector<KnowledgeSection>& visible) const;
};

// --- Building entries from records -------------------------------------

bool isVisibleToRoles(const backend::DocumentData& record, const KnowledgeUser& user);
bool isVisibleToSchool(const backend::DocumentData& record, const KnowledgeUser& user);
KnowledgeEntry cmsEntry(const std::string& id, const backend::DocumentData& data, const std::string& database,
                        KnowledgeSection section, KnowledgeView view, std::string_view keyPrefix,
                        std::string_view language);
std::optional<KnowledgeEntry> platformEntry(const std::string& id, const backend::DocumentData& data,
                                            const KnowledgeUser& user);
std::optional<KnowledgeEntry> newsEntry(const std::string& id, const backend::DocumentData& data,
                                        const KnowledgeUser& user);
std::optional<KnowledgeEntry> linkEntry(const std::string& id, const backend::DocumentData& data,
                                        const KnowledgeUser& user);
std::optional<KnowledgeEntry> centralKnowledgeEntry(const backend::DocumentData& file);
// An assistant of the library: shared board-wide, or of the user's own
// school; none otherwise (workflows and system assistants never).
std::optional<KnowledgeEntry> assistantEntry(const backend::DocumentData& record, const KnowledgeUser& user);
// The board ("tenantTemplates") and school ("schoolTemplates") templates of
// a "listAvailableDocumentTemplates" answer.
std::vector<KnowledgeEntry> templateEntries(const backend::DocumentData& answer);

// The favourites of an account record: "kennisbankFavorieten" and
// "assistent:" + each of "favorietAssistentIds".
std::set<std::string, std::less<>> pinsOf(const backend::DocumentData& account);

// A favourite toggled in the account: the field written and its new list.
struct FavouriteChange {
  std::string field;
  std::vector<std::string> ids;
  bool wasFavourite = false;
};
FavouriteChange toggledFavourite(const backend::DocumentData& account, const std::set<std::string, std::less<>>& pins,
                                 std::string_view key);

// The remembered view of an account's "kennisbankStaat".
std::optional<KnowledgeView> savedViewOf(const backend::DocumentData& account);

// Imported knowledge bundles are ZIP files of at most 6 MiB; a larger one
// is refused with the text of kBundleRefusalKey before it is read.
inline constexpr std::uint64_t kMaxKnowledgeBundleBytes = 6291456;
inline constexpr std::string_view kBundleRefusalKey = "FILE.UNAVAILABLE";
class KnowledgeBundleRefused : public std::runtime_error {
 public:
  KnowledgeBundleRefused() : std::runtime_error(std::string(kBundleRefusalKey)) {}
};
// The whole file; KnowledgeBundleRefused when it is empty, larger than the
// limit, no regular file or cannot be read.
std::string readKnowledgeBundle(const std::filesystem::path& file);

}  // namespace corvane::knowledge
