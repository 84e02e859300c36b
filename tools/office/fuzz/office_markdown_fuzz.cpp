// Arbitrary text as the Markdown a model answers and the office writers
// turn into documents. Parsing never fails; every block's inline tokens are
// balanced and nested; no written document carries a link the writers must
// refuse ("javascript:" and the like stay text); writing the blocks as a
// DOCX body and as the printable HTML page ends without throwing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/html_writer.h"

namespace {

using corvane::office::DocumentBlock;
using corvane::office::InlineToken;
using corvane::office::InlineTokens;
using Kind = InlineToken::Kind;

void checkBalanced(const InlineTokens& tokens) {
  std::vector<Kind> open;
  for (const InlineToken& token : tokens) {
    switch (token.kind) {
      case Kind::strongOpen:
      case Kind::emOpen:
      case Kind::strikeOpen:
      case Kind::linkOpen:
        open.push_back(token.kind);
        break;
      case Kind::strongClose:
      case Kind::emClose:
      case Kind::strikeClose:
      case Kind::linkClose: {
        const Kind opener = token.kind == Kind::strongClose ? Kind::strongOpen
                            : token.kind == Kind::emClose   ? Kind::emOpen
                            : token.kind == Kind::strikeClose ? Kind::strikeOpen
                                                              : Kind::linkOpen;
        if (open.empty() || open.back() != opener) std::abort();
        open.pop_back();
        break;
      }
      default:
        break;
    }
  }
  if (!open.empty()) std::abort();
}

bool hasScriptLink(std::string_view written) {
  for (std::string_view attribute : {"href=\"javascript", "href=\"file:", "href=\"data:", "Target=\"javascript"})
    if (written.find(attribute) != std::string_view::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string_view markdown(reinterpret_cast<const char*>(data), size);

  const std::vector<DocumentBlock> blocks = DocumentBlock::parse(markdown);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const DocumentBlock& block = blocks[i];
    checkBalanced(block.inlines);
    for (const auto& row : block.rows)
      for (const auto& cell : row) checkBalanced(cell);
    (void)corvane::office::keepsWithNext(blocks, i);
    (void)corvane::office::graphemeCount(block.text);
  }
  // The title is one line (it may be empty: a blank first heading gives it).
  if (corvane::office::documentTitle(markdown).find('\n') != std::string::npos) std::abort();
  checkBalanced(corvane::office::parseInline(markdown));

  const std::string html = corvane::office::htmlDocument(markdown);
  if (hasScriptLink(html)) std::abort();
  corvane::office::DocxWriter writer(corvane::office::DocumentStyle{}, "Corvane");
  const std::string body = writer.body(blocks);
  if (hasScriptLink(body)) std::abort();
  for (const auto& relationship : writer.relationships())
    if (relationship.type == "hyperlink" && !corvane::office::isLinkURL(relationship.target)) std::abort();
  return 0;
}
