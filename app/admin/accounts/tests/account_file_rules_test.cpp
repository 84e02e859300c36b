// The rules of the account screens' files: which addresses a preview may
// fetch, what a "file-url" answer must hold, which stored records are the
// administrator's own, and the export formats.
#include "admin/accounts/account_file_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::admin {
namespace {

namespace fs = std::filesystem;
using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// The labels are for people and the values are what the code passes on, and the two differ: "XLSX"
// goes with "excel". Both lists are compared whole, so a changed order or an extra format fails
// here too.
TEST(AccountExportFormats, CsvFirstThenTheFourThatTheBackendMakes) {
  std::vector<std::string> labels, values;
  for (const auto& format : accountExportFormats()) {
    labels.emplace_back(format.label);
    values.emplace_back(format.value);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"CSV", "XLSX", "Word", "PDF", "PowerPoint"}));
  EXPECT_EQ(values, (std::vector<std::string>{"csv", "excel", "word", "pdf", "powerpoint"}));
  // CSV is a format of the page but not one of the backend's. The two refusals below show that
  // only the exact value counts: "xlsx" is no value at all, and "PDF" is a label whose value is
  // "pdf".
  EXPECT_FALSE(isBackendExportFormat("csv"));
  EXPECT_TRUE(isBackendExportFormat("powerpoint"));
  EXPECT_FALSE(isAccountExportFormat("xlsx"));
  EXPECT_FALSE(isAccountExportFormat("PDF"));
  // Only the id is put in upper case; the prefix stays as it is.
  EXPECT_EQ(accountExportFolderName("0a1b2c3d-0000-4000-8000-00000000abcd"),
            "native-account-export-0A1B2C3D-0000-4000-8000-00000000ABCD");
}

// An address passes on its parsed parts, not on the storage's name turning up somewhere in the
// text.
TEST(PreviewAddresses, OnlyTheStoragesHttpsDownloadsAreFetched) {
  struct Case {
    const char* url;
    bool accepted;
  };
  // The host must be the storage's name, or end in a dot and that name, in any case of letters,
  // without a port or with 443. So "eu." in front passes, while "evil" glued on without a dot does
  // not, nor does the name inside a path or at the front of another host. An empty host label, a
  // user with a password, a space, a line break and every other scheme are refused as well.
  const std::vector<Case> cases{
      {"https://firebasestorage.googleapis.com/v0/b/p/o/a.pdf?alt=media&token=t", true},
      {"https://eu.firebasestorage.googleapis.com/v0/b/p/o/a.pdf", true},
      {"HTTPS://FireBaseStorage.GoogleApis.com/v0/a", true},
      {"https://firebasestorage.googleapis.com:443/v0/a", true},
      {"https://firebasestorage.googleapis.com:8443/v0/a", false},
      {"http://firebasestorage.googleapis.com/v0/a", false},
      {"https://example.com/firebasestorage.googleapis.com/a", false},
      {"https://firebasestorage.googleapis.com.example.com/a", false},
      {"https://evilfirebasestorage.googleapis.com/a", false},
      {"https://a..firebasestorage.googleapis.com/a", false},
      {"https://.firebasestorage.googleapis.com/a", false},
      {"https://user:pw@firebasestorage.googleapis.com/a", false},
      {"https://firebasestorage.googleapis.com/a b", false},
      {"https://firebasestorage.googleapis.com/a\n", false},
      {"ftp://firebasestorage.googleapis.com/a", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Without a store folder only the https rules can accept an address.
    const auto source = acceptedPreviewSource(c.url, std::nullopt);
    EXPECT_EQ(source.has_value(), c.accepted) << c.url;
    if (source) {
      // The accepted address comes back letter for letter, capitals included, so what is fetched
      // is exactly what was checked.
      EXPECT_EQ(source->url, c.url);
    }
  }
}

// The address must lead to a regular file directly in the store's folder, judged after unescaping
// and after following links.
TEST(PreviewAddresses, AFileAddressOnlyForTheEmbeddedStoresOwnContent) {
  corvane::testing::TempDir temp;
  const fs::path store = temp.path() / "objects";
  fs::create_directories(store / "deeper");
  std::ofstream(store / "abc123") << "inhoud";
  std::ofstream(store / "deeper" / "x") << "x";
  std::ofstream(temp.path() / "secret") << "geheim";
  // The link's own path lies directly in the store, so only following it shows that its content is
  // outside.
  fs::create_symlink(temp.path() / "secret", store / "link");
  // The folder's path starts with a slash, which gives three in a row and so an empty host.
  const std::string base = "file://" + store.string();

  struct Case {
    std::string url;
    bool accepted;
  };
  // The first three spell one file: an empty host, "localhost", and "%61" for the letter a. Since
  // escapes are undone, "%2E%2E" has to be refused just like "..". The NUL case matters because a
  // C string would end there and name abc123 after all.
  const std::vector<Case> cases{
      {base + "/abc123", true},
      {"file://localhost" + store.string() + "/abc123", true},
      {base + "/%61bc123", true},                       // an escaped letter
      {base + "/deeper/x", false},                      // not directly inside
      {base + "/../secret", false},                     // out of the folder
      {base + "/%2E%2E/secret", false},                 // the same, escaped
      {base + "/link", false},                          // a link out
      {base + "/deeper", false},                        // a folder
      {base + "/missing", false},
      {base + "/abc123%00.pdf", false},                 // an escaped NUL
      {base + "/abc123?x=1", false},
      {"file://" + (temp.path() / "secret").string(), false},
      {"file://other-host" + store.string() + "/abc123", false},
  };
  for (const auto& c : cases) {
    const auto source = acceptedPreviewSource(c.url, store);
    EXPECT_EQ(source.has_value(), c.accepted) << c.url;
    if (source) {
      // canonical() on this side too, as the temporary folder may itself be reached through a
      // link; the accepted source holds the resolved path.
      EXPECT_EQ(source->storeFile, fs::canonical(store / "abc123"));
    }
  }
  // Without the embedded backend no file address is fetched at all.
  EXPECT_FALSE(acceptedPreviewSource(base + "/abc123", std::nullopt).has_value());
}

// Extra fields such as "extra" are ignored, but both texts must be there.
TEST(InspectionFileAnswer, NeedsATextAddressAndName) {
  const auto address = inspectionFileAddress(
      JSONValue::parse(R"({"url": "https://firebasestorage.googleapis.com/a", "name": "verslag.pdf", "extra": 1})"));
  EXPECT_EQ(address.url, "https://firebasestorage.googleapis.com/a");
  EXPECT_EQ(address.name, "verslag.pdf");
  // One fault in each answer: a missing field, a wrong type, a null, an empty address, two texts
  // that have no scheme, and an array where an object is needed.
  const std::vector<const char*> refused{
      R"({"name": "a.pdf"})",
      R"({"url": 5, "name": "a.pdf"})",
      R"({"url": "https://firebasestorage.googleapis.com/a"})",
      R"({"url": "https://firebasestorage.googleapis.com/a", "name": null})",
      R"({"url": "", "name": "a.pdf"})",
      R"({"url": "geen adres", "name": "a.pdf"})",
      R"({"url": "verslag.pdf", "name": "a.pdf"})",
      R"(["https://firebasestorage.googleapis.com/a", "a.pdf"])",
  };
  for (const char* answer : refused)
    EXPECT_THROW(inspectionFileAddress(JSONValue::parse(answer)), foundation::FileFailure) << answer;
}

TEST(StoredAttachments, OnlyTheAdministratorsOwnFilesInTheirOwnFolder) {
  // Only the four parts that decide ownership and place vary; name and type are fixed, so each
  // refusal below comes from the part its case changes.
  const auto record = [](const char* createdBy, const char* locale, const char* folder, const char* file) {
    DocumentData meta{{"createdBy", DocumentValue(createdBy)}, {"locale", DocumentValue(locale)}};
    return DocumentData{{"_fl_meta_", DocumentValue(meta)},
                        {"storagePath", DocumentValue(folder)},
                        {"file", DocumentValue(file)},
                        {"originalFileName", DocumentValue("Accounts.pdf")},
                        {"contentType", DocumentValue("application/pdf")}};
  };
  // The folder names the tenant, the user and the file id in turn; the object's path is this
  // folder with the stored name added, ending in "files/f1/f1.pdf".
  const char* own = "tenantDocs/schoola/userDocs/admin-1/files/f1/";
  const auto attachment = accountAttachment("f1", record("admin-1", "schoola", own, "f1.pdf"), "admin-1", "schoola");
  EXPECT_EQ(attachment.objectPath, std::string(own) + "f1.pdf");
  EXPECT_EQ(attachment.fileName, "Accounts.pdf");
  EXPECT_EQ(attachment.mimeType, "application/pdf");

  struct Case {
    const char* why;
    std::string id;
    DocumentData data;
  };
  // The case with ".." begins with the administrator's own folder, so comparing the start of the
  // path alone would let it through. The last case has no fields at all and must be refused with a
  // FileFailure as well.
  const std::vector<Case> refused{
      {"someone else's", "f1", record("u-ann", "schoola", own, "f1.pdf")},
      {"another tenant's", "f1", record("admin-1", "schoolb", own, "f1.pdf")},
      {"in another user's folder", "f1",
       record("admin-1", "schoola", "tenantDocs/schoola/userDocs/u-ann/files/f1/", "f1.pdf")},
      {"in the shared folder", "f1", record("admin-1", "schoola", "flamelink/media/", "f1.pdf")},
      {"out of its folder", "f1",
       record("admin-1", "schoola", "tenantDocs/schoola/userDocs/admin-1/../u-ann/", "f1.pdf")},
      {"a name with a folder", "f1", record("admin-1", "schoola", own, "../f1.pdf")},
      {"no stored name", "f1", record("admin-1", "schoola", own, "")},
      {"an unsafe id", "f/1", record("admin-1", "schoola", own, "f1.pdf")},
      {"no record fields", "f1", DocumentData{}},
  };
  for (const auto& c : refused)
    EXPECT_THROW(accountAttachment(c.id, c.data, "admin-1", "schoola"), foundation::FileFailure) << c.why;
}

}  // namespace
}  // namespace corvane::app::admin
