// Extraction speed per file beside the usual command-line readers: DOCX
// beside pandoc, XLS beside xls2csv, PDF beside pdftotext, and XLSX on its
// own. The peers run as processes, so their figures include start-up, which
// is what reading one file costs with them. A peer that is not installed is
// reported as skipped. Documents/pdfProcess times the PDF both ways as
// whole processes, corvane-extract beside pdftotext, each started directly
// (no shell) with its output to /dev/null.
//   documents_bench --benchmark_filter=Pdf

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/zip_writer.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/testing/temp_dir.h"

using namespace corvane::documents;

// Declared outside the unnamed namespace so that it names the C library's variable; inside, it
// would be a separate one. runQuietly passes it on, so a child gets this program's environment.
extern char** environ;

namespace {

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// For 2000 paragraphs this gives 40 headings, one before every 50th paragraph, and 20 tables, one
// after every 100th.
std::vector<std::uint8_t> docx(int paragraphs) {
  std::string body;
  for (int i = 0; i < paragraphs; ++i) {
    if (i % 50 == 0) body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Hoofdstuk " + std::to_string(i / 50) + "</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>Alinea " + std::to_string(i) +
            " met wat tekst over de begroting, de planning en de afspraken van dit jaar.</w:t></w:r></w:p>";
    // First true at i = 99, so the first table follows a full hundred paragraphs.
    if (i % 100 == 99) {
      body += "<w:tbl>";
      for (int r = 0; r < 10; ++r)
        body += "<w:tr><w:tc><w:p><w:r><w:t>Post " + std::to_string(r) + "</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>" +
                std::to_string(r * 137) + "</w:t></w:r></w:p></w:tc></w:tr>";
      body += "</w:tbl>";
    }
  }
  const std::string doc = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" + body + "</w:body></w:document>";
  const std::string types =
      R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
  // Points from the package to its main part, through which a general reader such as pandoc finds
  // the text.
  const std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
  return testing::makeZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", doc}});
}

// The count includes the heading row, so 20000 gives 19,999 rows of data. Text is stored inside
// the cells, which makes a shared string part unnecessary.
std::vector<std::uint8_t> xlsx(int rows) {
  std::string data = R"(<worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>Naam</t></is></c><c t="inlineStr"><is><t>Bedrag</t></is></c><c t="inlineStr"><is><t>Code</t></is></c></row>)";
  // Row 2 holds "Klant 2", 6.500000 and 2: to_string writes six decimals, and the code starts
  // again at 0 on every multiple of 97.
  for (int r = 2; r <= rows; ++r)
    data += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>Klant " + std::to_string(r) + "</t></is></c><c><v>" +
            std::to_string(r * 3.25) + "</v></c><c><v>" + std::to_string(r % 97) + "</v></c></row>";
  data += "</sheetData></worksheet>";
  return testing::makeZip({{"xl/workbook.xml", R"(<workbook xmlns:r="urn:r"><sheets><sheet name="Blad1" r:id="rId1"/></sheets></workbook>)"},
                           {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
                           {"xl/worksheets/sheet1.xml", data}});
}

// A plain PDF with `pages` pages of Helvetica text.
std::vector<std::uint8_t> pdf(int pages) {
  // An object's number is its index plus one, so the order of the push_back calls is fixed: 1
  // catalog, 2 page tree, 3 font, then a page and its content in turn. Page p is object 4 + 2p and
  // its content 5 + 2p; 50 pages end at object 103.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Refers to pages that are added later; two pages give "4 0 R 6 0 R ".
  for (int p = 0; p < pages; ++p) kids += std::to_string(4 + 2 * p) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int p = 0; p < pages; ++p) {
    // Text starts at height 780 with 14 points between lines. The ' operator moves down before it
    // shows its text, so the 50 lines run from 766 to 80 and stay on the page of 842.
    std::string content = "BT /F1 11 Tf 56 780 Td 14 TL\n";
    for (int l = 0; l < 50; ++l)
      content += "(Regel " + std::to_string(l) + " van pagina " + std::to_string(p + 1) + " met tekst over de begroting.) '\n";
    content += "ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(5 + 2 * p) + " 0 R >>");
    // The length counts only the content, not the line break before endstream.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is added, since the cross-reference table needs the byte where each
    // one starts. The first starts at 9, right after the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The count is one higher than the number of objects because entry 0, the head of the free list,
  // is part of the table.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (auto o : offsets) {
    // Each entry must be exactly 20 bytes, as readers compute its place: 10 digits, a space, 5
    // digits, a space, the n, a space and the line break.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return {out.begin(), out.end()};
}

// Members are initialised in the order they are declared, so dir must stay above the paths built
// from it. The XLS file is existing test data; the other three are generated.
struct Files {
  corvane::testing::TempDir dir;
  std::filesystem::path docx = dir / "bench.docx";
  std::filesystem::path xlsx = dir / "bench.xlsx";
  std::filesystem::path pdf = dir / "bench.pdf";
  std::filesystem::path xls = std::filesystem::path(CORVANE_DOCUMENTS_TEST_DATA) / "uitgaven.xls";
  Files() {
    // The :: is needed because inside the struct the plain name means the path member, not the
    // function that makes the bytes.
    write(docx, ::docx(2000));
    write(xlsx, ::xlsx(20000));
    write(pdf, ::pdf(50));
  }
};

// Built once, on the first call, so all benchmarks in a run read the same files. The calls below
// are evaluated before the timed loop starts, which keeps generation out of the figures.
Files& files() {
  static Files f;
  return f;
}

void ours(benchmark::State& state, const std::filesystem::path& path) {
  LocalDocumentExtractionOptions options;
  // With OCR off, only the reading of the text already in the file is timed.
  options.ocr = LocalOCRMode::off;
  for (auto _ : state) {
    auto r = LocalDocumentExtractor::extractFile(path, options);
    // Keeps the compiler from dropping work whose result is not used.
    benchmark::DoNotOptimize(r.text.data());
  }
}

// Both strings go into a shell line unchanged, so callers must put quotes around paths. Each timed
// round starts that shell as well as the program.
void peer(benchmark::State& state, const std::string& program, const std::string& arguments) {
  // Asks the shell whether the program can be found; returning before the loop leaves the
  // benchmark marked as skipped.
  if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((program + " is not installed").c_str());
    return;
  }
  const std::string command = program + " " + arguments + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError((program + " failed").c_str());
  }
}

// Runs the command (looked up on PATH) with its output to /dev/null; false
// when it could not be started or did not end with status 0.
bool runQuietly(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child before the program starts, so this process keeps its own input
  // and output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Holds pointers into the caller's strings, which stay alive throughout the call. The list must
  // name at least the program, and the null pointer added last marks its end.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Returns an error number instead of setting errno. After a failure there is no child to wait
  // for.
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal counts as failed, just like one with another exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void wholeProcess(benchmark::State& state, const std::vector<std::string>& arguments) {
  // One run outside the timing shows whether the program works at all, and keeps the cost of a
  // first load out of the figures.
  if (!runQuietly(arguments)) {
    state.SkipWithError((arguments.front() + " is not installed or failed").c_str());
    return;
  }
  for (auto _ : state) {
    if (!runQuietly(arguments)) {
      state.SkipWithError((arguments.front() + " failed").c_str());
      return;
    }
  }
}

#ifndef CORVANE_EXTRACT_PATH
// The build can define the full path; otherwise posix_spawnp looks this name up on PATH.
#define CORVANE_EXTRACT_PATH "corvane-extract"
#endif

void BM_Docx_Ours(benchmark::State& s) { ours(s, files().docx); }
void BM_Docx_Pandoc(benchmark::State& s) { peer(s, "pandoc", "-t plain '" + files().docx.string() + "'"); }
void BM_Xls_Ours(benchmark::State& s) { ours(s, files().xls); }
void BM_Xls_Xls2csv(benchmark::State& s) { peer(s, "xls2csv", "'" + files().xls.string() + "'"); }
void BM_Xlsx_Ours(benchmark::State& s) { ours(s, files().xlsx); }
void BM_Pdf_Ours(benchmark::State& s) { ours(s, files().pdf); }
// The closing dash makes pdftotext write to standard output, which peer discards, instead of to a
// file beside the PDF.
void BM_Pdf_Pdftotext(benchmark::State& s) { peer(s, "pdftotext", "'" + files().pdf.string() + "' -"); }
void BM_PdfProcess_Ours(benchmark::State& s) {
  // No quotes around the path, as no shell reads it. OCR is off here too, to match the in-process
  // benchmark.
  wholeProcess(s, {CORVANE_EXTRACT_PATH, files().pdf.string(), "--ocr", "off"});
}
void BM_PdfProcess_Pdftotext(benchmark::State& s) { wholeProcess(s, {"pdftotext", files().pdf.string(), "-"}); }

}  // namespace

BENCHMARK(BM_Docx_Ours)->Name("Documents/docx/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Docx_Pandoc)->Name("Documents/docx/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xls_Ours)->Name("Documents/xls/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xls_Xls2csv)->Name("Documents/xls/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xlsx_Ours)->Name("Documents/xlsx/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_Ours)->Name("Documents/pdf/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_Pdftotext)->Name("Documents/pdf/peer")->Unit(benchmark::kMillisecond);
// The work happens in child processes, so wall time rather than this process's own CPU time must
// decide the number of rounds.
BENCHMARK(BM_PdfProcess_Ours)->Name("Documents/pdfProcess/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfProcess_Pdftotext)->Name("Documents/pdfProcess/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
