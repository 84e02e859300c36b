// The renderer against the real web engine, offscreen, as the application
// reaches it: from a worker thread, its library loaded on the first PDF,
// after the application object, with the shared OpenGL context made only
// then. pdfinfo (poppler) checks the page size.
#include "host/pdf_module.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include "corvane/core/private_cache_folder.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"


namespace corvane::app {
namespace {

struct Outcome {
  std::optional<QByteArray> pdf;
  QString error;
};

Outcome render(const QString& html, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  Outcome outcome;
  std::atomic<bool> finished = false;
  QEventLoop loop;
  // The GUI thread runs the page; the worker waits for its PDF.
  std::jthread worker([&, text = html.toStdString()] {
    try {
      outcome.pdf = renderHtmlToPdf(text, timeout);
    } catch (const PdfRenderError& error) {
      outcome.error = QString::fromUtf8(error.what());
    }
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer::singleShot(90000, &loop, &QEventLoop::quit);
  if (!finished) loop.exec();
  worker.join();
  return outcome;
}

std::string pdfInfo(const QByteArray& pdf) {
  // The process's own: another copy of the tests may run at the same time.
  const std::string path = std::filesystem::temp_directory_path() / ("corvane-pdf-test-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(path, std::ios::binary).write(pdf.constData(), pdf.size());
  std::string output;
  if (FILE* pipe = ::popen(("pdfinfo " + path + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return output;
}

// The renderer's folders in the user's private temporary folder, where the
// document and its PDF wait (main points the cache at a folder of its own).
int htmlPdfFolders() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corvane::core::privateTemporaryRoot())) {
    if (entry.path().filename().string().starts_with("html-pdf-")) ++count;
  }
  return count;
}

TEST(HtmlPdfRendererTest, ProducesAnA4Pdf) {
  const int before = htmlPdfFolders();
  const auto outcome = render(QStringLiteral(
      "<html><body style='background:#ffe0e0'><h1>Verslag</h1><p>Een korte tekst.</p></body></html>"));
  ASSERT_TRUE(outcome.pdf) << outcome.error.toStdString();
  EXPECT_TRUE(outcome.pdf->startsWith("%PDF"));
  const std::string info = pdfInfo(*outcome.pdf);
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  EXPECT_EQ(htmlPdfFolders(), before);  // the temporary folder is gone
}

TEST(HtmlPdfRendererTest, LargeDocumentsGoThroughAFile) {
  QString html = QStringLiteral("<html><body>");
  const QString paragraph = QStringLiteral("<p>%1</p>").arg(QString(200, QLatin1Char('x')));
  while (html.size() < 2'000'000) html += paragraph;
  html += QStringLiteral("</body></html>");
  const auto outcome = render(html);
  ASSERT_TRUE(outcome.pdf) << outcome.error.toStdString();
  const std::string info = pdfInfo(*outcome.pdf);
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  // Not a blank one-page PDF: the whole document is in it.
  EXPECT_EQ(info.find("Pages:           1\n"), std::string::npos) << info;
}

// Without a private temporary folder of the user's own (here the cache
// folder is a link, which someone else could have pointed at a folder they
// read) nothing is rendered and nothing is written, neither there nor in the
// shared temporary folder; the refusal is said in the interface language.
TEST(HtmlPdfRendererTest, RefusesWithoutAPrivateTemporaryFolder) {
  const std::filesystem::path settingsFile = std::filesystem::path(std::getenv("XDG_CACHE_HOME")).parent_path() / "settings.json";
  foundation::TranslationCatalogs catalogs(CORVANE_TEST_RESOURCES_DIR, "Velmora");
  foundation::SettingsStore settings(settingsFile);
  settings.set("native.language", core::JSONValue("en"));
  foundation::L10n l10n(settings, catalogs);
  foundation::L10n::setShared(&l10n);
  const std::string saved = std::getenv("XDG_CACHE_HOME");
  const std::filesystem::path other = std::filesystem::path(saved).parent_path() / "link-cache";
  const std::filesystem::path target = std::filesystem::path(saved).parent_path() / "someone-elses";
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(target);
  std::filesystem::create_directory_symlink(target, other / "corvane");
  ::setenv("XDG_CACHE_HOME", other.c_str(), 1);
  int sharedBefore = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    sharedBefore += entry.path().filename().string().starts_with("html-pdf-") ? 1 : 0;
  const auto outcome = render(QStringLiteral("<html><body><p>Cijferlijst</p></body></html>"));
  ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  foundation::L10n::setShared(nullptr);
  EXPECT_FALSE(outcome.pdf);
  EXPECT_EQ(outcome.error.toStdString(), "The temporary folder could not be made.");
  EXPECT_TRUE(std::filesystem::is_empty(target));
  int sharedAfter = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    sharedAfter += entry.path().filename().string().starts_with("html-pdf-") ? 1 : 0;
  EXPECT_EQ(sharedAfter, sharedBefore);
}

}  // namespace
}  // namespace corvane::app

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // A cache of the test's own for the renderer's temporary folders.
  char home[] = "/tmp/corvane-pdf-test-XXXXXX";
  if (::mkdtemp(home) == nullptr) return 1;
  const std::filesystem::path cache = std::filesystem::path(home) / "cache";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
