#pragma once

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cmark-gfm_version.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::core {

// The cmark-gfm functions the Markdown readers call (the message view, the
// rich-text copy and the office writers), bound from the library loaded the
// first time Markdown is read, never at start. Each pointer is cmark-gfm's
// own function, called as it would be.
struct CmarkLibrary {
  decltype(&::cmark_parser_new) parserNew = nullptr;
  decltype(&::cmark_parser_free) parserFree = nullptr;
  decltype(&::cmark_parser_feed) parserFeed = nullptr;
  decltype(&::cmark_parser_finish) parserFinish = nullptr;
  decltype(&::cmark_parser_attach_syntax_extension) parserAttachSyntaxExtension = nullptr;
  decltype(&::cmark_find_syntax_extension) findSyntaxExtension = nullptr;
  decltype(&::cmark_node_free) nodeFree = nullptr;
  decltype(&::cmark_node_get_type) nodeGetType = nullptr;
  decltype(&::cmark_node_get_type_string) nodeGetTypeString = nullptr;
  decltype(&::cmark_node_parent) nodeParent = nullptr;
  decltype(&::cmark_node_previous) nodePrevious = nullptr;
  decltype(&::cmark_node_get_heading_level) nodeGetHeadingLevel = nullptr;
  decltype(&::cmark_node_get_list_type) nodeGetListType = nullptr;
  decltype(&::cmark_node_get_list_start) nodeGetListStart = nullptr;
  decltype(&::cmark_node_get_url) nodeGetUrl = nullptr;
  decltype(&::cmark_node_get_literal) nodeGetLiteral = nullptr;
  decltype(&::cmark_iter_new) iterNew = nullptr;
  decltype(&::cmark_iter_next) iterNext = nullptr;
  decltype(&::cmark_iter_get_node) iterGetNode = nullptr;
  decltype(&::cmark_iter_free) iterFree = nullptr;
  // For the readers that walk the tree by hand.
  decltype(&::cmark_node_first_child) nodeFirstChild = nullptr;
  decltype(&::cmark_node_next) nodeNext = nullptr;
  decltype(&::cmark_node_get_fence_info) nodeGetFenceInfo = nullptr;
  decltype(&::cmark_node_get_fenced) nodeGetFenced = nullptr;
  decltype(&::cmark_node_get_list_delim) nodeGetListDelim = nullptr;
  decltype(&::cmark_node_get_list_tight) nodeGetListTight = nullptr;
  decltype(&::cmark_node_get_title) nodeGetTitle = nullptr;
  decltype(&::cmark_gfm_extensions_get_table_columns) tableColumns = nullptr;
  decltype(&::cmark_gfm_extensions_get_table_alignments) tableAlignments = nullptr;
  decltype(&::cmark_gfm_extensions_get_tasklist_item_checked) tasklistItemChecked = nullptr;
};

// cmark-gfm's sonames carry its whole version: the library our headers
// describe. The extensions library brings the core one with it.
inline constexpr const char* kCmarkExtensionsSoname = "libcmark-gfm-extensions.so." CMARK_GFM_VERSION_STRING;

// The process's cmark-gfm with its extensions (tables, strikethrough,
// autolinks, task list items) registered, loaded on the first call from any thread, once.
// Throws core::LibraryUnavailable (naming the library and why) on this and
// every later call when it cannot be loaded.
const CmarkLibrary& cmarkLibrary();

// Loads the extensions library of that name (and the core library it
// needs) and registers the extensions, what cmarkLibrary() does with
// kCmarkExtensionsSoname; throws core::LibraryUnavailable naming it and why.
CmarkLibrary loadCmarkLibrary(const std::string& extensionsSoname);

struct CmarkNodeDeleter {
  void operator()(cmark_node* node) const;
};
// A parsed document: its root node, freed with the tree under it.
using CmarkDocument = std::unique_ptr<cmark_node, CmarkNodeDeleter>;

// The GitHub extensions every reader of answers attaches.
inline constexpr std::initializer_list<const char*> kGitHubExtensions = {"table", "strikethrough", "autolink", "tasklist"};

// `markdown` parsed with CommonMark's default options and the named
// extensions (those not registered are skipped). Null only when cmark-gfm
// gives no document; throws LibraryUnavailable as cmarkLibrary() does.
CmarkDocument parseCmark(std::string_view markdown,
                         std::initializer_list<const char*> extensions = kGitHubExtensions);

}  // namespace corvane::core
