// Hostile packages are refused or cut short within memory bounds.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>

#include "corvane/documents/document_extractor.h"
#include "corvane/documents/office_readers.h"
#include "corvane/documents/spreadsheet_reader.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

using testing::makeZip;
using testing::ZipEntrySpec;

core::Bytes docx(const std::string& documentXml, std::optional<std::uint32_t> declared = std::nullopt) {
  return makeZip({ZipEntrySpec{"word/document.xml", documentXml, true, declared}});
}

LocalDocumentExtractionOptions namedWithoutOCR(std::string name) {
  LocalDocumentExtractionOptions o;
  o.fileName = std::move(name);
  o.ocr = LocalOCRMode::off;
  return o;
}

LocalDocumentError errorOf(const core::Bytes& bytes, LocalDocumentExtractionOptions o) {
  try {
    LocalDocumentExtractor::extractData(bytes, std::move(o));
  } catch (const LocalDocumentError& e) {
    return e;
  }
  ADD_FAILURE() << "extraction succeeded";
  return {"", LocalDocumentErrorCode::empty};
}

TEST(BombsTest, SmallEntryDeclaringHalfAGibibyte) {
  std::string xml = "<document><body><p><r><t>";
  xml += std::string(1 << 20, 'x');
  xml += "</t></r></p></body></document>";
  const auto bytes = docx(xml, 536870912);
  ASSERT_LT(bytes.size(), 4096U);
  const auto err = errorOf(bytes, namedWithoutOCR("bom.docx"));
  EXPECT_EQ(err.code(), LocalDocumentErrorCode::unreadable);
  EXPECT_EQ(err.message(), "Dit document kan niet worden geopend: Het ZIP-pakket is beschadigd (lengte van word/document.xml).");
}

TEST(BombsTest, BillionLaughsInADocumentPart) {
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
  std::string prev = "a";
  for (int i = 0; i < 9; ++i) {
    const std::string name = "e" + std::to_string(i);
    xml += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) xml += "&" + prev + ";";
    xml += "\">";
    prev = name;
  }
  xml += "]><document><body><p><r><t>&" + prev + ";</t></r></p></body></document>";
  const auto err = errorOf(docx(xml), namedWithoutOCR("lach.docx"));
  EXPECT_EQ(err.code(), LocalDocumentErrorCode::unreadable);
  EXPECT_NE(err.message().find("documenttypedefinitie"), std::string::npos);
}

TEST(BombsTest, DeepNesting) {
  std::string xml = "<document><body>";
  for (int i = 0; i < 50000; ++i) xml += "<sdt><sdtContent>";
  for (int i = 0; i < 50000; ++i) xml += "</sdtContent></sdt>";
  xml += "</body></document>";
  EXPECT_EQ(errorOf(docx(xml), namedWithoutOCR("diep.docx")).code(), LocalDocumentErrorCode::unreadable);
}

TEST(BombsTest, HugeDeclaredSpreadsheetDimension) {
  const std::string workbook =
      R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  const std::string rels =
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
  const std::string sheet =
      R"(<worksheet><dimension ref="A1:XFD1048576"/><sheetData>)"
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Naam</t></is></c><c r="B1" t="inlineStr"><is><t>Getal</t></is></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a</t></is></c><c r="B2"><v>1</v></c></row>)"
      R"(</sheetData></worksheet>)";
  const auto bytes = makeZip({{"xl/workbook.xml", workbook},
                              {"xl/_rels/workbook.xml.rels", rels},
                              {"xl/worksheets/sheet1.xml", sheet}});
  const auto sheets = SpreadsheetReader::readWorkbook(bytes);
  ASSERT_EQ(sheets.size(), 1U);
  EXPECT_EQ(sheets[0].range, (SpreadsheetReader::CellRange{0, 0, 1, 1}));
  const auto r = LocalDocumentExtractor::extractData(bytes, namedWithoutOCR("groot.xlsx"));
  EXPECT_EQ(r.text, R"({"sheet":"S","headers":["Naam","Getal"],"rows":[{"Naam":"a","Getal":1}]})");
}

TEST(BombsTest, SparseSheetSpanningTheWholeGridStopsAtTheCellBudget) {
  const std::string workbook =
      R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  const std::string rels =
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
  std::string sheet = R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="XFD1"><v>2</v></c></row>)";
  for (int row = 2; row < 3000; ++row) sheet += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>3</v></c></row>";
  sheet += "</sheetData></worksheet>";
  const auto bytes = makeZip({{"xl/workbook.xml", workbook},
                              {"xl/_rels/workbook.xml.rels", rels},
                              {"xl/worksheets/sheet1.xml", sheet}});
  auto o = namedWithoutOCR("dun.xlsx");
  o.maxCells = 200'000;
  const auto r = LocalDocumentExtractor::extractData(bytes, o);
  EXPECT_TRUE(r.incomplete);
  // Every cell of a row is a key and a value: bounded by the cells taken.
  EXPECT_LT(r.text.size(), 200'000U * 40);
}

TEST(BombsTest, OpenDocumentRepeatsAreBoundedByTheBudget) {
  // Each row declares 1000 copies of 1000 filled cells.
  std::string content = "<document-content><body><spreadsheet><table>";
  for (int i = 0; i < 50; ++i)
    content += R"(<table-row number-rows-repeated="1000"><table-cell number-columns-repeated="1000"><p>x</p></table-cell></table-row>)";
  content += "</table></spreadsheet></body></document-content>";
  auto o = namedWithoutOCR("herhaal.ods");
  o.maxCells = 100'000;
  const auto r = LocalDocumentExtractor::extractData(makeZip({{"content.xml", content}}), o);
  EXPECT_TRUE(r.incomplete);
  EXPECT_LT(r.text.size(), 100'000U * 8);
  EXPECT_EQ(r.warnings.back().rfind("Niet alle pagina's zijn gelezen", 0), 0U);
}

// A part made of `head`, `unit` repeated `count` times and `tail`, deflated
// while it is generated, so the test never holds the inflated part.
ZipEntrySpec repeatedPart(const std::string& name, const std::string& head, const std::string& unit, std::size_t count,
                          const std::string& tail) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string compressed;
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t size = 0;
  const auto feed = [&](const std::string& piece, int flush) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    size += piece.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    do {
      const std::size_t at = compressed.size();
      compressed.resize(at + 65536);
      z.next_out = reinterpret_cast<Bytef*>(compressed.data() + at);
      z.avail_out = 65536;
      deflate(&z, flush);
      compressed.resize(at + 65536 - z.avail_out);
    } while (z.avail_out == 0);
  };
  std::string block;
  const std::size_t perBlock = std::max<std::size_t>(1, 65536 / unit.size());
  for (std::size_t i = 0; i < perBlock; ++i) block += unit;
  feed(head, Z_NO_FLUSH);
  for (std::size_t done = 0; done + perBlock <= count; done += perBlock) feed(block, Z_NO_FLUSH);
  std::string rest;
  for (std::size_t i = 0; i < count % perBlock; ++i) rest += unit;
  feed(rest + tail, Z_FINISH);
  deflateEnd(&z);
  return ZipEntrySpec(name, compressed, false, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(crc), 0, 8);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What an extraction may take beyond what the process already holds. With
// the default budget the bombs below take up to about 830 MB more; held by
// nothing but their size they need several gigabytes.
constexpr std::uint64_t kMemoryBound = 1ULL << 30;

// In a child process whose address space may grow by kMemoryBound only:
// exits 0 when `check` accepts what the extraction gave, 1 when it refuses
// it, 2 when the extraction ran out of memory, 3 on any other failure.
[[noreturn]] void extractWithinMemory(const core::Bytes& bytes, const std::string& name,
                                      const std::function<bool(const LocalDocumentResult*, const LocalDocumentError*)>& check) {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const auto limit = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + kMemoryBound);
  const rlimit cap{limit, limit};
  setrlimit(RLIMIT_AS, &cap);
  try {
    const auto r = LocalDocumentExtractor::extractData(bytes, namedWithoutOCR(name));
    std::fprintf(stderr, "incomplete=%d text=%.80s\n", r.incomplete ? 1 : 0, r.text.c_str());
    std::exit(check(&r, nullptr) ? 0 : 1);
  } catch (const LocalDocumentError& e) {
    std::fprintf(stderr, "error: %s\n", e.message().c_str());
    std::exit(check(nullptr, &e) ? 0 : 1);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "out of memory\n");
    std::exit(2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failure: %s\n", e.what());
    std::exit(3);
  }
}

struct PackageBombCase {
  const char* label;
  const char* name;
  std::vector<ZipEntrySpec> entries;
  const char* textStart;
  // A bomb in a part of the content cuts the text; one in a part beside it
  // (styles, shared strings) costs what that part gives.
  bool incomplete = true;
};

const std::string kWorkbook = R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
const std::string kWorkbookRels =
    R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
const std::string kHeaderRow = R"(<row r="1"><c t="inlineStr"><is><t>Naam</t></is></c></row>)";

// Five million empty elements: some 25 MB once inflated, a few hundred
// kilobytes in the package, and more than a gigabyte once parsed without a
// bound.
constexpr std::size_t kEmptyElements = 5'000'000;

std::vector<PackageBombCase> packageBombs() {
  return {
      {"empty runs", "leeg.docx",
       {repeatedPart("word/document.xml", "<document><body><p><r><t>Begin</t></r>", "<r/>", kEmptyElements,
                     "</p></body></document>")},
       "Begin"},
      {"empty paragraphs", "alineas.docx",
       {repeatedPart("word/document.xml", "<document><body><p><r><t>Begin</t></r></p>", "<p/>", kEmptyElements,
                     "</body></document>")},
       "Begin"},
      {"empty OpenDocument paragraphs", "alineas.odt",
       {repeatedPart("content.xml", "<document-content><body><text><p>Begin</p>", "<p/>", kEmptyElements,
                     "</text></body></document-content>")},
       "Begin"},
      {"empty slide paragraphs", "dia.pptx",
       {{"ppt/presentation.xml", "<presentation/>"},
        repeatedPart("ppt/slides/slide1.xml", "<sld><cSld><spTree><sp><txBody><p><r><t>Begin</t></r></p>", "<p/>",
                     kEmptyElements, "</txBody></sp></spTree></cSld></sld>")},
       "---\n\nBegin"},
      {"empty styles", "stijl.docx",
       {{"word/document.xml", "<document><body><p><r><t>Begin</t></r></p></body></document>"},
        repeatedPart("word/styles.xml", "<styles>", "<style/>", kEmptyElements, "</styles>")},
       "Begin", false},
      {"empty shared strings", "teksten.xlsx",
       {{"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        repeatedPart("xl/sharedStrings.xml", "<sst>", "<si/>", kEmptyElements, "</sst>"),
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + kHeaderRow + "<row><c><v>1</v></c></row></sheetData></worksheet>"}},
       R"({"sheet":"S","headers":["Naam"],"rows":[{"Naam":1}]})", false},
      {"empty rows", "rijen.xlsx",
       {{"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        repeatedPart("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + kHeaderRow + "<row><c><v>1</v></c></row>",
                     "<row/>", kEmptyElements, "</sheetData></worksheet>")},
       R"({"sheet":"S","headers":["Naam"],"rows":[{"Naam":1}]})"},
      {"empty cells", "cellen.xlsx",
       {{"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        repeatedPart("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + kHeaderRow + "<row><c><v>1</v></c>",
                     "<c/>", kEmptyElements, "</row></sheetData></worksheet>")},
       R"({"sheet":"S","headers":["Naam"],"rows":[{"Naam":1}]})"},
  };
}

TEST(BombsTest, PackagesOfEmptyElementsGiveTheTextSoFarWithinMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space cap";
  for (const auto& c : packageBombs()) {
    SCOPED_TRACE(c.label);
    const auto bytes = makeZip(c.entries);
    ASSERT_LT(bytes.size(), 1U << 20);
    const std::string start = c.textStart;
    EXPECT_EXIT(extractWithinMemory(bytes, c.name,
                                    [&](const LocalDocumentResult* r, const LocalDocumentError*) {
                                      return r != nullptr && r->incomplete == c.incomplete &&
                                             r->text.rfind(start, 0) == 0;
                                    }),
                ::testing::ExitedWithCode(0), "");
  }
}

// Empty elements before the first text: the budget stops the reading
// before any text comes, which is said as such (not as an empty document
// or scans), and the result is incomplete.
TEST(BombsTest, ABudgetThatStopsBeforeAnyTextSaysNotAllWasRead) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space cap";
  const std::vector<PackageBombCase> cases{
      {"empty runs first", "leeg-eerst.docx",
       {repeatedPart("word/document.xml", "<document><body><p>", "<r/>", kEmptyElements,
                     "<r><t>Einde</t></r></p></body></document>")},
       ""},
      {"empty paragraphs first", "leeg-eerst.odt",
       {repeatedPart("content.xml", "<document-content><body><text>", "<p/>", kEmptyElements,
                     "<p>Einde</p></text></body></document-content>")},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto bytes = makeZip(c.entries);
    ASSERT_LT(bytes.size(), 1U << 20);
    EXPECT_EXIT(extractWithinMemory(bytes, c.name,
                                    [](const LocalDocumentResult* r, const LocalDocumentError*) {
                                      return r != nullptr && r->incomplete && !r->warnings.empty() &&
                                             r->warnings.back().rfind("Niet alle pagina's zijn gelezen: een tijd-, "
                                                                      "pagina- of leeslimiet stopte het lezen",
                                                                      0) == 0;
                                    }),
                ::testing::ExitedWithCode(0), "");
  }
}

// A one-page PDF whose content stream draws a few words and then inflates
// to `blankBytes` more of spaces: a few hundred kilobytes on disk.
core::Bytes inflatingPdf(std::size_t blankBytes) {
  const std::string head = "BT /F1 12 Tf 72 700 Td (Hallo wereld) Tj ET\n";
  std::string packed;
  z_stream z{};
  deflateInit(&z, 9);
  const std::string blanks(1 << 20, ' ');
  std::string buffer(1 << 16, '\0');
  const auto feed = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      packed.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  for (std::size_t done = 0; done < blankBytes; done += blanks.size()) feed(blanks, Z_NO_FLUSH);
  feed(std::string(), Z_FINISH);
  deflateEnd(&z);
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return core::Bytes(pdf.begin(), pdf.end());
}

// A content stream past the inflation budget is not inflated whole: the
// words of the text layer come within the memory bound, the result is
// incomplete, and no warning says there is no text layer.
TEST(BombsTest, AnInflatingPdfStreamStaysWithinTheBudget) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space cap";
  // A quarter of the 512 MiB budget may be parsed; this is more.
  const auto bytes = inflatingPdf(std::size_t{192} << 20);
  ASSERT_LT(bytes.size(), 2U << 20);
  EXPECT_EXIT(extractWithinMemory(bytes, "groei.pdf",
                                  [](const LocalDocumentResult* r, const LocalDocumentError*) {
                                    if (r == nullptr || !r->incomplete) return false;
                                    if (r->text.find("Hallo wereld") == std::string::npos) return false;
                                    return std::none_of(r->warnings.begin(), r->warnings.end(), [](const std::string& w) {
                                      return w.find("geen tekstlaag") != std::string::npos;
                                    });
                                  }),
              ::testing::ExitedWithCode(0), "");
}

void putU16(core::Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(core::Bytes& b, std::size_t at, std::uint32_t v) {
  putU16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
  putU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// A compound file of 512-byte sectors whose one FAT sector (sector 0) is
// listed 32768 times, by the header and by DIFAT sectors, so its table is far
// longer than the file has sectors. Sector 1 holds the directory; when
// `stream` is given, a stream of that name starts at sector 2. Either chain
// (the directory's, or the stream's) points back at itself.
core::Bytes loopingCompoundFile(const std::string& stream) {
  constexpr std::uint32_t kFATCopies = 32768;
  constexpr std::uint32_t kFirstDIFAT = 3;
  constexpr std::uint32_t kDIFATSectors = (kFATCopies - 109 + 126) / 127;
  constexpr std::uint32_t kSectors = kFATCopies;  // the file must hold as many as the FAT sectors claimed
  core::Bytes b((kSectors + 1) * 512, 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), b.begin());
  putU16(b, 0x18, 0x3E);
  putU16(b, 0x1A, 3);
  putU16(b, 0x1C, 0xFFFE);
  putU16(b, 0x1E, 9);
  putU16(b, 0x20, 6);
  putU32(b, 0x2C, kFATCopies);
  putU32(b, 0x30, 1);
  putU32(b, 0x38, 4096);
  putU32(b, 0x3C, kEndOfChain);
  putU32(b, 0x44, kFirstDIFAT);
  putU32(b, 0x48, kDIFATSectors);
  for (std::size_t i = 0; i < 109; ++i) putU32(b, 0x4C + i * 4, 0);
  const auto sector = [](std::uint32_t n) { return (static_cast<std::size_t>(n) + 1) * 512; };
  for (std::uint32_t k = 0; k < kDIFATSectors; ++k) {
    const std::size_t at = sector(kFirstDIFAT + k);
    for (std::size_t i = 0; i < 127; ++i) putU32(b, at + i * 4, 0);
    putU32(b, at + 508, k + 1 < kDIFATSectors ? kFirstDIFAT + k + 1 : kEndOfChain);
  }
  // The FAT: itself, the directory, the stream.
  for (std::size_t i = 0; i < 128; ++i) putU32(b, sector(0) + i * 4, 0xFFFFFFFF);
  putU32(b, sector(0), 0xFFFFFFFD);
  putU32(b, sector(0) + 4, stream.empty() ? 1 : kEndOfChain);
  putU32(b, sector(0) + 8, 2);
  const auto entry = [&](std::size_t at, const std::string& name, std::uint8_t type, std::uint32_t start,
                         std::uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) putU16(b, at + i * 2, static_cast<std::uint8_t>(name[i]));
    putU16(b, at + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
    b[at + 0x42] = type;
    putU32(b, at + 0x74, start);
    putU32(b, at + 0x78, size);
  };
  entry(sector(1), "Root Entry", 5, kEndOfChain, 0);
  if (!stream.empty()) entry(sector(1) + 128, stream, 2, 2, 0x7FFFFFFF);
  return b;
}

TEST(BombsTest, LoopingChainsOfLegacyFilesEndInAnErrorWithinMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space cap";
  struct Case {
    const char* label;
    const char* name;
    std::string stream;
    std::string message;
  };
  const std::string damaged =
      "Dit oude Office-bestand is beschadigd: een reeks sectoren erin loopt in een kring terug, dus het kan niet "
      "worden gelezen.";
  const Case cases[] = {
      {"directory of a Word file", "lus.doc", "", "Dit document kan niet worden geopend: " + damaged},
      {"stream of a Word file", "lus.doc", "WordDocument", "Dit document kan niet worden geopend: " + damaged},
      {"stream of a workbook", "lus.xls", "Workbook", damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto bytes = loopingCompoundFile(c.stream);
    EXPECT_EXIT(extractWithinMemory(bytes, c.name,
                                    [&](const LocalDocumentResult*, const LocalDocumentError* e) {
                                      return e != nullptr && e->code() == LocalDocumentErrorCode::unreadable &&
                                             e->message() == c.message;
                                    }),
                ::testing::ExitedWithCode(0), "");
  }
}

TEST(BombsTest, TextBeyondTheBudgetIsCutNotLost) {
  std::string words;
  for (int i = 0; i < 500; ++i) words += "woord ";
  std::string cells;
  for (int i = 0; i < 20; ++i) cells += "<row><c><v>" + std::to_string(i) + "</v></c></row>";
  struct Case {
    const char* label;
    const char* name;
    std::vector<ZipEntrySpec> entries;
    const char* textStart;
    std::int64_t maxCells = 2'000'000;
  };
  const std::vector<Case> cases = {
      {"word", "lang.docx", {{"word/document.xml", "<document><body><p><r><t>" + words + "</t></r></p></body></document>"}},
       "woord woord"},
      {"presentation", "lang.pptx",
       {{"ppt/presentation.xml", "<presentation/>"},
        {"ppt/slides/slide1.xml",
         "<sld><cSld><spTree><sp><txBody><p><r><t>" + words + "</t></r></p></txBody></sp></spTree></cSld></sld>"}},
       "woord woord"},
      {"opendocument", "lang.odt",
       {{"content.xml", "<document-content><body><text><p>" + words + "</p></text></body></document-content>"}},
       "woord woord"},
      {"workbook", "lang.xlsx",
       {{"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + words + "</t></is></c></row></sheetData></worksheet>"}},
       R"({"sheet":"S","headers":["col_1"],"rows":[{"col_1":"woord woord)"},
      {"workbook beyond the cells", "cellen.xlsx",
       {{"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"}},
       R"({"sheet":"S","headers":["0"],"rows":[{"0":1},{"0":2},{"0":3},{"0":4},{"0":5},{"0":6},{"0":7},{"0":8},{"0":9}]})",
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto o = namedWithoutOCR(c.name);
    o.maxCharacters = 1000;
    o.maxCells = c.maxCells;
    const auto r = LocalDocumentExtractor::extractData(makeZip(c.entries), o);
    EXPECT_TRUE(r.incomplete);
    EXPECT_NE(r.text.find(c.textStart), std::string::npos) << r.text;
    EXPECT_LE(r.text.size(), 1100U);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_EQ(r.warnings.back().rfind("Niet alle pagina's zijn gelezen", 0), 0U);
  }
}

// A compound file of 512-byte sectors holding the streams one after another
// (each of at least 4096 bytes, so all of them live in the FAT's sectors).
core::Bytes compoundFileOf(const std::vector<std::pair<std::string, core::Bytes>>& streams) {
  std::uint32_t dataSectors = 1;  // the directory
  for (const auto& [name, bytes] : streams) dataSectors += static_cast<std::uint32_t>((bytes.size() + 511) / 512);
  std::uint32_t fatSectors = 1;
  while (fatSectors * 128 < fatSectors + dataSectors) ++fatSectors;
  const std::uint32_t total = fatSectors + dataSectors;
  core::Bytes b((static_cast<std::size_t>(total) + 1) * 512, 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), b.begin());
  putU16(b, 0x1A, 3);
  putU16(b, 0x1C, 0xFFFE);
  putU16(b, 0x1E, 9);
  putU16(b, 0x20, 6);
  putU32(b, 0x2C, fatSectors);
  putU32(b, 0x30, fatSectors);
  putU32(b, 0x38, 4096);
  putU32(b, 0x3C, kEndOfChain);
  putU32(b, 0x44, kEndOfChain);
  for (std::size_t i = 0; i < 109; ++i) putU32(b, 0x4C + i * 4, i < fatSectors ? static_cast<std::uint32_t>(i) : 0xFFFFFFFF);
  const auto sector = [](std::uint32_t n) { return (static_cast<std::size_t>(n) + 1) * 512; };
  const auto fat = [&](std::uint32_t n, std::uint32_t next) { putU32(b, sector(n / 128) + (n % 128) * 4, next); };
  for (std::uint32_t n = 0; n < fatSectors * 128; ++n) fat(n, 0xFFFFFFFF);
  for (std::uint32_t n = 0; n < fatSectors; ++n) fat(n, 0xFFFFFFFD);
  const std::uint32_t directory = fatSectors;
  fat(directory, kEndOfChain);
  const auto entry = [&](std::size_t index, const std::string& name, std::uint8_t type, std::uint32_t start,
                         std::uint32_t size) {
    const std::size_t at = sector(directory) + index * 128;
    for (std::size_t i = 0; i < name.size(); ++i) putU16(b, at + i * 2, static_cast<std::uint8_t>(name[i]));
    putU16(b, at + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
    b[at + 0x42] = type;
    putU32(b, at + 0x74, start);
    putU32(b, at + 0x78, size);
  };
  entry(0, "Root Entry", 5, kEndOfChain, 0);
  std::uint32_t next = directory + 1;
  for (std::size_t k = 0; k < streams.size(); ++k) {
    const auto& bytes = streams[k].second;
    const auto count = static_cast<std::uint32_t>((bytes.size() + 511) / 512);
    entry(k + 1, streams[k].first, 2, next, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(sector(next)));
    for (std::uint32_t i = 0; i < count; ++i) fat(next + i, i + 1 < count ? next + i + 1 : kEndOfChain);
    next += count;
  }
  return b;
}

TEST(BombsTest, WordPiecesRepeatingOneTextStopAtTheCharacterBudget) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space cap";
  // One megabyte of text, and 4000 pieces that each show all of it: four
  // billion characters from a file of about a megabyte.
  constexpr std::uint32_t kTextAt = 1024;
  constexpr std::uint32_t kTextLength = 1 << 20;
  constexpr std::uint32_t kPieces = 4000;
  core::Bytes word(kTextAt + kTextLength, 0);
  putU16(word, 0, 0xA5EC);
  putU32(word, 0x4C, 0xFFFFFFFF);
  const std::uint32_t lcb = kPieces * 12 + 4;
  putU32(word, 0x1A2, 0);
  putU32(word, 0x1A6, lcb + 5);
  const std::string unit = "woord ";
  for (std::uint32_t i = 0; i < kTextLength; ++i) word[kTextAt + i] = static_cast<std::uint8_t>(unit[i % unit.size()]);
  core::Bytes table(lcb + 5 + 4096, 0);
  table[0] = 0x02;
  putU32(table, 1, lcb);
  for (std::uint32_t i = 0; i <= kPieces; ++i) putU32(table, 5 + i * 4, i * kTextLength);
  for (std::uint32_t i = 0; i < kPieces; ++i)
    putU32(table, 5 + (kPieces + 1) * 4 + i * 8 + 2, (kTextAt * 2) | 0x40000000U);
  const auto bytes = compoundFileOf({{"WordDocument", word}, {"0Table", table}});
  ASSERT_LT(bytes.size(), 2U << 20);
  EXPECT_EXIT(extractWithinMemory(bytes, "herhaal.doc",
                                  [](const LocalDocumentResult* r, const LocalDocumentError*) {
                                    return r != nullptr && r->incomplete && r->text.rfind("woord woord", 0) == 0 &&
                                           r->text.size() <= 20'000'000;
                                  }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::documents
