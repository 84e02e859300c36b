#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "knowledge/content_access.h"
#include "knowledge/model/content_media.h"
#include "knowledge/model/knowledge_catalogue.h"
#include "knowledge/model/knowledge_records.h"
#include "session/signed_in_context.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::knowledge {

class ContentViewer;
class CourseModel;

// The window's knowledge base: the platform's documentation, videos,
// courses and news, the user's notes and pins, the school's and board's
// documents, assistants, templates and links, sorted into the catalogue's
// sections and views. Lives on the GUI thread; every backend call runs on a
// worker of its own and reports back here. A failed source keeps its
// message under its key in `sourceErrors` and gives no entries; the others
// are not affected.
class KnowledgeModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error WRITE setError NOTIFY stateChanged)
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY stateChanged)
  // Bumped whenever the entries, notes, pins or departments change, so
  // bindings on the readers below re-read.
  Q_PROPERTY(int revision READ revision NOTIFY contentChanged)
  // [{id, title, views: [{id, title, icon, count}]}]
  Q_PROPERTY(QVariantList sections READ sections NOTIFY contentChanged)
  // The raw value of the view the screen returns to ("" when none).
  Q_PROPERTY(QString savedView READ savedView NOTIFY contentChanged)
  Q_PROPERTY(QVariantMap sourceErrors READ sourceErrors NOTIFY contentChanged)
  // Bumped whenever a picture's address becomes known (see picture()).
  Q_PROPERTY(int pictureRevision READ pictureRevision NOTIFY picturesChanged)

 public:
  using Caller = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload,
                                               std::optional<double> timeout, std::stop_token stop)>;
  using Texts = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

  static constexpr double kCallTimeoutSeconds = 120;

  struct Services {
    backend::Backend* backend = nullptr;              // documents, media
    // Whether the user and sign-in tenant the window was opened for are still
    // the signed-in ones (session::ownerSignedInCheck); unset: nobody is.
    std::function<bool()> ownerSignedIn;
    foundation::FunctionGateway* functions = nullptr;  // the assistant library's list (none: no assistants)
    Caller call;                                       // callables of region europe-west1
    Texts texts;
    std::function<std::string()> language;  // the interface language code
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
    std::function<void(const std::string& url)> openURL;  // the user's browser (the application asks first)
    // Follows a path of the edition's web application (no scheme) in the
    // window: one of its screens, a new chat, or the page in the browser.
    std::function<void(const std::string& path)> openCompanion;
    std::function<bool()> offline;                       // the window works offline
    // Shows the start view with its composer focused (a template entry).
    std::function<void()> startChat;
    // Starts or opens the chat of an assistant by record id.
    std::function<void(const std::string& assistantID)> startAssistant;
    // The privacy-enhanced embed address of the video host; the id follows.
    std::string videoEmbedBase = "https://www.youtube-nocookie.com/embed/";
    // The edition's web application, for certificates and in-app links.
    std::string webOrigin = "https://app.velmora.nl";
    // Where protected copies go ("native-content/" below it); the system's
    // temporary folder when empty.
    std::filesystem::path temporaryFolder;
    // Downloads of protected copies; the system's HTTP client when unset.
    std::function<int(const std::string&, const std::filesystem::path&, std::stop_token)> download;
  };

  KnowledgeModel(app::session::SignedInContext context, Services services, QObject* parent = nullptr);
  ~KnowledgeModel() override;

  bool loading() const noexcept { return loading_; }
  bool loaded() const noexcept { return state_.loaded; }
  bool busy() const noexcept { return busy_; }
  QString error() const { return error_; }
  void setError(const QString& error);
  QString notice() const { return notice_; }
  void setNotice(const QString& notice);
  int revision() const noexcept { return revision_; }
  int pictureRevision() const noexcept { return pictureRevision_; }
  QVariantList sections() const;
  QString savedView() const;
  QVariantMap sourceErrors() const;
  // Whether the window works offline now (read when a sheet opens).
  Q_INVOKABLE bool offline() const;

  // The texts of the screens.
  Q_INVOKABLE QString t(const QString& key, const QVariantMap& params = {}) const;
  // Reads every source; a second call while one runs returns at once.
  Q_INVOKABLE void load();
  // The rows of a view: {key, kind, title, description, icon, pinned,
  // linkType, imageUrl, hasImage, category, section, sectionTitle,
  // viewTitle, tags, date, openHelp}; `date` is the record's creation day
  // in the interface language ("" without one), `openHelp` the text of its
  // open button.
  Q_INVOKABLE QVariantList entries(const QString& view) const;
  Q_INVOKABLE QVariantList search(const QString& query) const;
  Q_INVOKABLE QVariantMap latestVideo() const;
  // The categories of the videos ("categorie" texts, each once, in code
  // point order) as [{value, label}]: the label is the catalogue's text of
  // "DOCUMENTATIE.TABS." + the category in upper case, else the category.
  Q_INVOKABLE QVariantList videoCategories() const;
  // The news entries of `category` ("" all, else "categorie" exactly) as
  // [{key, card}], in view order; `card` is a news card map (NewsCard) with
  // the picture on the leading side at even positions, empty for an entry
  // without a record behind it.
  Q_INVOKABLE QVariantList newsCards(const QString& category) const;
  // The address of an entry's picture ("" until it is known, and for good
  // when there is none or it cannot be had). The first ask starts reading
  // it through the model's media cache; pictureRevision tells when it came.
  Q_INVOKABLE QString picture(const QString& key);
  // [{name, entries}]
  Q_INVOKABLE QVariantList departmentGroups() const;
  // Notes as rows {id, title, content, tags, tagsText, source, updatedAt,
  // createdAt, preview, meta, sourceIcon, sourceHelp}: `preview` is the text
  // without Markdown marks, blanks folded, cut at 180 characters with an
  // ellipsis; `meta` the day of the last change and the tags, joined by a
  // middle dot.
  Q_INVOKABLE QVariantList notes(const QString& query, const QString& tag, const QString& sort) const;
  Q_INVOKABLE QVariantList recentNotes() const;
  Q_INVOKABLE QVariantList searchNotes(const QString& query) const;
  // [{tag, count}]: one per tag regardless of case, under its first
  // spelling, counting every occurrence, in the interface language's order
  // of names.
  Q_INVOKABLE QVariantList noteTags() const;
  // Reads the notes again; the "notes" error goes only when that succeeds.
  Q_INVOKABLE void retryNotes();
  // The notes view's introduction and the note editor's text hint, in the
  // edition's words.
  Q_INVOKABLE QString notesIntro() const;
  Q_INVOKABLE QString noteContentHint() const;
  Q_INVOKABLE QString untaggedFilter() const { return QString::fromStdString(untaggedNoteFilter); }
  Q_INVOKABLE bool noteSavable(const QString& title, const QString& content, const QString& tags) const;
  // Whether the editor's `title`, `content` and comma-separated `tags` (a
  // tag still being typed in `pendingTag`) differ from the `note` it opened
  // with (its "title", "content" and "tags").
  Q_INVOKABLE bool noteEdited(const QVariantMap& note, const QString& title, const QString& content,
                              const QString& tags, const QString& pendingTag) const;
  // The note editor holds a title to its first 200 characters (as the user
  // sees them) while typing or pasting, and says when the text is over
  // 20,000 characters.
  Q_INVOKABLE QString noteTitleCut(const QString& title) const;
  Q_INVOKABLE bool noteContentTooLong(const QString& content) const;
  // The note editor's tags after the text of its tag field is taken in:
  // split at commas, each piece trimmed of blanks and cut to 60 characters,
  // spelled as another note already spells it, dropped when empty, already
  // there (ignoring case) or past the 20th.
  Q_INVOKABLE QStringList committedTags(const QStringList& tags, const QString& input) const;
  // The tags of the other notes that contain `input` (ignoring case) and
  // are not on the note as they are spelled, at most 12, in name order.
  Q_INVOKABLE QStringList tagSuggestions(const QStringList& tags, const QString& input) const;
  Q_INVOKABLE QString notesError() const;

  // Pins and unpins at once; a failed write puts it back and says so.
  Q_INVOKABLE void toggleFavourite(const QString& key);
  // Keeps the view the screen returns to, 2 s after the last choice.
  Q_INVOKABLE void rememberView(const QString& view);
  // Saves a note ({id, title, content, tags: comma list}); noteSaved tells.
  Q_INVOKABLE void saveNote(const QVariantMap& note);
  Q_INVOKABLE void deleteNote(const QString& id);

  // What opening an entry does: {sheet: "markdown" | "video" | "web" |
  // "course" | "news" | "none", title, url, videoId, key}. Template,
  // assistant and external links are carried out here ({sheet: "none"}).
  Q_INVOKABLE QVariantMap open(const QString& key);
  Q_INVOKABLE void openExternally(const QString& url);
  // The link button of a news card (by record id): a video or web sheet
  // through sheetRequested, a web or mail address in the browser, a path
  // of the web application through openCompanion.
  Q_INVOKABLE void openLink(const QString& sourceID);

  // The viewers and the course sheet's model, owned by `parent` (the
  // sheet): protected copies they made go with them.
  Q_INVOKABLE QObject* markdownViewer(const QString& key, const QString& noteID, QObject* parent);
  // A video opened from a course carries the course's id: a video shown
  // only through its course needs it.
  Q_INVOKABLE QObject* videoViewer(const QString& videoID, const QString& title, const QString& courseID, QObject* parent);
  Q_INVOKABLE QObject* imageViewer(const QString& key, QObject* parent);
  Q_INVOKABLE QObject* courseModel(const QString& key, QObject* parent);

  // For the viewers and tests.
  const KnowledgeState& state() const noexcept { return state_; }
  const std::vector<PersonalKnowledgeNote>& noteList() const noexcept { return notes_; }
  const backend::DocumentData& account() const noexcept { return account_; }
  const app::session::SignedInContext& context() const noexcept { return context_; }
  const Services& services() const noexcept { return services_; }
  KnowledgeUser user() const;
  // The rules under which content is read again for this user.
  ContentAccess contentAccess() const;
  std::optional<KnowledgeEntry> entry(const std::string& key) const;
  std::unique_ptr<NativeContentMedia> makeMedia() const;
  core::JSONValue knowledgeCall(const std::string& name, core::JSONValue payload, std::stop_token stop) const;
  std::string message(const std::exception_ptr& error) const;
  std::string text(std::string_view key) const;

 Q_SIGNALS:
  void stateChanged();
  void contentChanged();
  void noteSaved(bool saved);
  void loadFinished();
  void picturesChanged();
  // A sheet to show: {sheet: "video", videoId, title} or {sheet: "web", url, title}.
  void sheetRequested(const QVariantMap& action);

 private:
  struct Loaded;
  Loaded loadAll(std::stop_token stop) const;
  std::optional<std::vector<PersonalKnowledgeNote>> loadNotes(std::stop_token stop) const;
  void setBusy(bool busy);
  void bump();
  QVariantMap rowOf(const KnowledgeEntry& entry) const;
  QString sectionTitle(KnowledgeSection section) const;
  QVariantMap noteRow(const PersonalKnowledgeNote& note) const;
  std::vector<QString> knownTags() const;
  void openLinkText(const std::string& link);
  void persistView(const std::string& raw, int generation);
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }

  const app::session::SignedInContext context_;
  Services services_;
  KnowledgeState state_;
  std::vector<PersonalKnowledgeNote> notes_;
  backend::DocumentData account_;
  std::map<std::string, std::string> errors_;
  std::string schoolName_;
  bool loading_ = false;
  bool busy_ = false;
  QString error_;
  QString notice_;
  int revision_ = 0;
  int viewGeneration_ = 0;
  int pictureRevision_ = 0;
  // Picture addresses by entry key ("" while being read or when there is none).
  std::map<std::string, std::string, std::less<>> pictures_;
  std::unique_ptr<NativeContentMedia> media_;  // the cards' pictures
  QPointer<KnowledgeModel> self_;
  app::BackgroundJobs jobs_;  // last: its threads read the fields above
};

}  // namespace corvane::knowledge
