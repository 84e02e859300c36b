/*
 * Binds cmark-gfm at run time and parses Markdown with it. Loading opens the extensions library,
 * fills a table of function pointers and registers the extensions; the process-wide table is made
 * on first use and shared from then on. Parsing, and the deleters for nodes and parsers, go
 * through that table, so the first parse may be what triggers the load.
 */
#include "corvane/core/cmark_library.h"

#include "corvane/core/shared_library.h"

namespace corvane::core {

CmarkLibrary loadCmarkLibrary(const std::string& extensionsSoname) {
  const auto library = SharedLibrary::open(extensionsSoname);
  // The extensions library's own function first: without it this is not
  // cmark-gfm's extensions library.
  decltype(&::cmark_gfm_core_extensions_ensure_registered) ensureRegistered = nullptr;
  library.bind("cmark_gfm_core_extensions_ensure_registered", ensureRegistered);
  CmarkLibrary c;
  // The core library's functions, found through the library that needs it.
  library.bind("cmark_parser_new", c.parserNew);
  library.bind("cmark_parser_free", c.parserFree);
  library.bind("cmark_parser_feed", c.parserFeed);
  library.bind("cmark_parser_finish", c.parserFinish);
  library.bind("cmark_parser_attach_syntax_extension", c.parserAttachSyntaxExtension);
  library.bind("cmark_find_syntax_extension", c.findSyntaxExtension);
  library.bind("cmark_node_free", c.nodeFree);
  library.bind("cmark_node_get_type", c.nodeGetType);
  library.bind("cmark_node_get_type_string", c.nodeGetTypeString);
  library.bind("cmark_node_parent", c.nodeParent);
  library.bind("cmark_node_previous", c.nodePrevious);
  library.bind("cmark_node_get_heading_level", c.nodeGetHeadingLevel);
  library.bind("cmark_node_get_list_type", c.nodeGetListType);
  library.bind("cmark_node_get_list_start", c.nodeGetListStart);
  library.bind("cmark_node_get_url", c.nodeGetUrl);
  library.bind("cmark_node_get_literal", c.nodeGetLiteral);
  library.bind("cmark_iter_new", c.iterNew);
  library.bind("cmark_iter_next", c.iterNext);
  library.bind("cmark_iter_get_node", c.iterGetNode);
  library.bind("cmark_iter_free", c.iterFree);
  library.bind("cmark_node_first_child", c.nodeFirstChild);
  library.bind("cmark_node_next", c.nodeNext);
  library.bind("cmark_node_get_fence_info", c.nodeGetFenceInfo);
  library.bind("cmark_node_get_fenced", c.nodeGetFenced);
  library.bind("cmark_node_get_list_delim", c.nodeGetListDelim);
  library.bind("cmark_node_get_list_tight", c.nodeGetListTight);
  library.bind("cmark_node_get_title", c.nodeGetTitle);
  // These three belong to the extensions library again and read what its table and tasklist
  // extensions store on their nodes.
  library.bind("cmark_gfm_extensions_get_table_columns", c.tableColumns);
  library.bind("cmark_gfm_extensions_get_table_alignments", c.tableAlignments);
  library.bind("cmark_gfm_extensions_get_tasklist_item_checked", c.tasklistItemChecked);
  // The extension registry is global and unguarded: registered once here,
  // under the one-time load, and only read afterwards.
  ensureRegistered();
  return c;
}

const CmarkLibrary& cmarkLibrary() {
  // A function-local static is initialised once even when several threads arrive together. When
  // the load left no table, each call throws with the stored reason.
  static const LoadedOnce<CmarkLibrary> loaded([] { return loadCmarkLibrary(kCmarkExtensionsSoname); });
  if (loaded.table() == nullptr) throw LibraryUnavailable(loaded.failure());
  return *loaded.table();
}

void CmarkNodeDeleter::operator()(cmark_node* node) const { cmarkLibrary().nodeFree(node); }

// Creates a parser, attaches the extensions, feeds the whole text and hands the finished tree to
// the caller. Throws LibraryUnavailable when the library can't be loaded.
CmarkDocument parseCmark(std::string_view markdown, std::initializer_list<const char*> extensions) {
  const CmarkLibrary& c = cmarkLibrary();
  struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmarkLibrary().parserFree(parser); }
  };
  // Owned from here on, so the parser is freed on every way out of the function.
  std::unique_ptr<cmark_parser, ParserDeleter> parser(c.parserNew(CMARK_OPT_DEFAULT));
  for (const char* name : extensions) {
    // A name the registry doesn't know is skipped without an error, and the text is parsed without
    // that syntax. Attaching has to come before feeding, because blocks are recognised as the text
    // comes in.
    if (cmark_syntax_extension* extension = c.findSyntaxExtension(name))
      c.parserAttachSyntaxExtension(parser.get(), extension);
  }
  // The length is passed along, so the view needs no terminating zero.
  c.parserFeed(parser.get(), markdown.data(), markdown.size());
  // Finishing gives up the document root to the caller; the tree outlives the parser, which is
  // freed on return.
  return CmarkDocument(c.parserFinish(parser.get()));
}

}  // namespace corvane::core
