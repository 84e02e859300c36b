// g++ 12 reports a false -Wrestrict inside std::string for the short
// assignments below (GCC bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cmath>
#include <memory>

#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/document_style.h"
#include "writers/office_vips.h"
#include "writers/png_surface.h"

namespace corvane::office {
namespace {

using Run = AttributedDocument::Run;

// Upper limit for one document. When newPage() is asked for page 2001 it sets overflow_ instead,
// and from then on text lines, pictures and table rows are dropped; render() still returns the
// pages made so far.
constexpr std::int64_t kMaxPages = 2000;

struct GObjectUnref {
  void operator()(void* p) const noexcept { g_object_unref(p); }
};
using Layout = std::shared_ptr<PangoLayout>;

// Takes over the caller's reference and gives it up with the last holder. A paragraph split across
// pages has one layout shared by the commands of all its lines, so it must live until the last of
// those pages is drawn.
Layout makeShared(PangoLayout* layout) { return Layout(layout, [](PangoLayout* l) { g_object_unref(l); }); }

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
using Surface = std::shared_ptr<cairo_surface_t>;

// A paragraph: its runs (without the closing line feed) and its style, or
// a page break, or a picture of its own.
struct Paragraph {
  // Points into the `pieces` filled by paragraphs(), or at the label in render() for a footer. The
  // owner must outlive the paragraph and must not grow meanwhile.
  std::vector<const Run*> runs;
  ParagraphStyle style;
  bool pageBreak = false;
  // Set only for a picture, and `runs` is then empty.
  const Run* image = nullptr;
};

// Works in two passes: the first cuts the runs into pieces and marks what ended each one, the
// second gathers the pieces into paragraphs. The run "a\nb" followed by a run "c" gives the
// paragraph "a" and the paragraph "b" + "c", the latter with the paragraph style of "b".
std::vector<Paragraph> paragraphs(const std::vector<Run>& runs, std::vector<Run>& pieces) {
  // Runs cut at line feeds and form feeds; `pieces` owns the cut texts.
  pieces.clear();
  pieces.reserve(runs.size() * 2);
  struct Mark {
    std::size_t piece;
    char end;  // '\n', '\f' or 0 (no end yet)
  };
  // Marks hold indexes because `pieces` may still move while it grows. Pointers to pieces are
  // taken only in the second pass, when the vector no longer changes.
  std::vector<Mark> marks;
  for (const auto& run : runs) {
    if (run.image) {
      pieces.push_back(run);
      // A fourth mark beside the three end marks: this piece is a picture and makes a paragraph by
      // itself.
      marks.push_back({pieces.size() - 1, 'i'});
      continue;
    }
    std::size_t start = 0;
    while (true) {
      const auto at = run.text.find_first_of("\n\f", start);
      // Nothing after the last line feed: the next run opens the next
      // paragraph with its own style.
      if (at == std::string::npos && start > 0 && start == run.text.size()) break;
      Run piece = run;
      piece.text = run.text.substr(start, at == std::string::npos ? std::string::npos : at - start);
      pieces.push_back(std::move(piece));
      marks.push_back({pieces.size() - 1, at == std::string::npos ? '\0' : run.text[at]});
      if (at == std::string::npos) break;
      start = at + 1;
    }
  }
  std::vector<Paragraph> out;
  Paragraph current;
  bool open = false;
  for (const auto& m : marks) {
    const Run& piece = pieces[m.piece];
    if (m.end == 'i') {
      // A picture closes the text before it. A paragraph opened without any text is dropped here,
      // so no blank line appears above the picture.
      if (open && !current.runs.empty()) out.push_back(std::move(current));
      current = Paragraph{};
      open = false;
      Paragraph image;
      image.style = piece.paragraph;
      image.image = &piece;
      out.push_back(std::move(image));
      continue;
    }
    // The first piece decides the paragraph's style, even when its text is empty; the paragraph
    // styles of the pieces that join later are not read.
    if (!open) {
      current = Paragraph{};
      current.style = piece.paragraph;
      open = true;
    }
    if (!piece.text.empty()) current.runs.push_back(&piece);
    // A line feed ends the paragraph even when it has no runs, which keeps blank lines. A form
    // feed or the end of the text closes only a paragraph that has some.
    if (m.end == '\n') {
      out.push_back(std::move(current));
      current = Paragraph{};
      open = false;
    } else if (m.end == '\f') {
      if (!current.runs.empty()) out.push_back(std::move(current));
      current = Paragraph{};
      open = false;
      Paragraph brk;
      brk.pageBreak = true;
      out.push_back(std::move(brk));
    }
  }
  if (open && !current.runs.empty()) out.push_back(std::move(current));
  return out;
}

// Pango counts in bytes of the UTF-8 text, with the end exclusive. The attribute must get its
// range before it goes into a list, which orders by start and takes ownership.
PangoAttribute* ranged(PangoAttribute* a, guint start, guint end) {
  a->start_index = start;
  a->end_index = end;
  return a;
}

// Pango's colour channels run from 0 to 65535: 1.0 gives 65535 and 0.5 gives 32767. Clamping comes
// first, since a value outside the range would not fit the 16 bits.
guint16 channel(double c) { return static_cast<guint16>(std::clamp(c, 0.0, 1.0) * 65535); }

// The byte ranges of a layout's text that link somewhere, kept on the layout
// so the lines drawn from it can carry link annotations.
struct LinkSpan {
  // Byte offsets into the layout's text, end exclusive: the same unit as a Pango line's
  // start_index, so annotateLinks() can compare the two directly.
  guint start, end;
  std::string uri;
};
using LinkSpans = std::vector<LinkSpan>;
constexpr const char* kLinkSpansKey = "corvane-link-spans";

// Joins the runs into one text and puts each run's look on its byte range. The layout's left edge
// stands for the start of the first line, so firstLineHeadIndent is not inside the layout;
// Flow::paragraph() adds it when it places the lines.
Layout layoutFor(cairo_t* cr, const std::string& font, const Paragraph& p, double width) {
  Layout layout = makeShared(pango_cairo_create_layout(cr));
  auto* links = new LinkSpans;
  // The layout owns the spans from here on: the callback deletes them together with it, so they
  // are there for as long as any command can still draw a line of it.
  g_object_set_data_full(G_OBJECT(layout.get()), kLinkSpansKey, links,
                         [](gpointer data) { delete static_cast<LinkSpans*>(data); });
  std::string text;
  PangoAttrList* attrs = pango_attr_list_new();
  for (const Run* run : p.runs) {
    const auto start = static_cast<guint>(text.size());
    text += run->text;
    const auto end = static_cast<guint>(text.size());
    const auto& s = run->style;
    // Only a target that passes isLinkURL becomes clickable. Any run with a link still gets the
    // link colour, in place of its own, and the underline below.
    if (s.link && isLinkURL(*s.link) && end > start) links->push_back({start, end, *s.link});
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, s.monospace ? "Courier New" : (font.empty() ? "Helvetica" : font.c_str()));
    pango_font_description_set_size(desc, static_cast<gint>(s.size * PANGO_SCALE));
    pango_font_description_set_weight(desc, s.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, s.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_attr_list_insert(attrs, ranged(pango_attr_font_desc_new(desc), start, end));
    // The attribute made above holds its own copy of the description.
    pango_font_description_free(desc);
    const auto fg = AttributedDocument::color(s.link ? std::optional<std::string>("1565C0") : s.color);
    pango_attr_list_insert(
        attrs, ranged(pango_attr_foreground_new(channel(fg.red), channel(fg.green), channel(fg.blue)), start, end));
    if (s.background) {
      const auto bg = AttributedDocument::color(s.background);
      pango_attr_list_insert(
          attrs, ranged(pango_attr_background_new(channel(bg.red), channel(bg.green), channel(bg.blue)), start, end));
    }
    if (s.strike) pango_attr_list_insert(attrs, ranged(pango_attr_strikethrough_new(TRUE), start, end));
    if (s.underline || s.link)
      pango_attr_list_insert(attrs, ranged(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end));
    const double rise = AttributedDocument::baselineOffset(s);
    if (rise != 0)
      pango_attr_list_insert(attrs, ranged(pango_attr_rise_new(static_cast<int>(rise * PANGO_SCALE)), start, end));
  }
  // A blank line has no runs. The single space stands in for them, so the layout has a line whose
  // height the flow can advance by.
  if (text.empty()) text = " ";
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout.get(), attrs);
  pango_attr_list_unref(attrs);
  const auto& st = p.style;
  const double first = st.firstLineHeadIndent;
  pango_layout_set_width(layout.get(), static_cast<int>(std::max(1.0, width - first) * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  // Later lines start at the head indent: a hanging indent from the first.
  if (st.headIndent > first)
    pango_layout_set_indent(layout.get(), static_cast<int>(-(st.headIndent - first) * PANGO_SCALE));
  pango_layout_set_line_spacing(layout.get(), static_cast<float>(std::max(st.lineHeightMultiple, 0.5)));
  PangoAlignment align = PANGO_ALIGN_LEFT;
  if (st.alignment == ParagraphStyle::Alignment::right ||
      (st.alignment == ParagraphStyle::Alignment::natural && st.rightToLeft))
    align = PANGO_ALIGN_RIGHT;
  if (st.alignment == ParagraphStyle::Alignment::center) align = PANGO_ALIGN_CENTER;
  pango_layout_set_alignment(layout.get(), align);
  if (st.tabStop || st.defaultTabInterval > 0) {
    PangoTabArray* tabs = pango_tab_array_new(1, TRUE);
    // Tab positions count from the layout's left edge, which already lies at the first indent: a
    // stop at 36 with an indent of 18 becomes 18. The array was created in pixel units, so
    // PANGO_SCALE is not applied.
    const double stop = st.tabStop ? *st.tabStop - first : st.defaultTabInterval;
    pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, static_cast<gint>(std::max(stop, 1.0)));
    pango_layout_set_tabs(layout.get(), tabs);
    pango_tab_array_free(tabs);
  }
  return layout;
}

// What a page shows, collected before the page is drawn so that boxes can
// be filled behind the text that they frame.
struct Command {
  enum class Kind { fill, line, text, image };
  explicit Command(Kind k) : kind(k) {}
  Kind kind;
  // For text, x and y are the left end of the line's baseline and w and h stay unused. For the
  // other kinds they are the top left corner and the size.
  double x = 0, y = 0, w = 0, h = 0;
  AttributedDocument::Color color{0, 0, 0};
  Layout layout;
  int lineIndex = 0;
  // Where the line starts within its layout (its alignment offset).
  double lineX = 0;
  Surface surface;
};

// render() draws the whole background list of a page before its foreground list. That is why
// boxes() may add a fill after the lines it lies behind were recorded: the height of a box is
// known only then.
struct PageContent {
  std::vector<Command> background;
  std::vector<Command> foreground;
};

// Places paragraphs and tables on pages without drawing: a cursor y_ moves down the column, and
// commands are recorded on the last page. start() has to come first, as y_ otherwise begins at 0,
// above the margin. Content must then arrive in document order, and pages() is read at the end.
// All coordinates are those of the page, with y growing downwards.
class Flow {
 public:
  Flow(cairo_t* cr, const AttributedDocument& doc, const PDFComposer::Page& page)
      : cr_(cr), doc_(doc), page_(page), columnWidth_(page.width - 2 * page.margin),
        columnHeight_(page.height - 2 * page.margin) {
    pages_.emplace_back();
  }

  void paragraph(const Paragraph& p, double x, double width) {
    const auto& st = p.style;
    // Frames and margins of all enclosing blocks add up, and what is left of the width goes to the
    // content.
    double left = 0, right = 0, top = 0, bottom = 0, above = 0, below = 0;
    for (const auto& b : st.blocks) {
      left += b.left.border + b.left.padding;
      right += b.right.border + b.right.padding;
      top += b.top.border + b.top.padding;
      bottom += b.bottom.border + b.bottom.padding;
      above += b.marginAbove;
      below += b.marginBelow;
    }
    advance(st.spacingBefore + above);
    const double innerWidth = std::max(1.0, width - left - right);
    if (p.image) {
      const double w = std::min(p.image->imageWidth, innerWidth);
      const double h = p.image->imageHeight;
      if (!fits(top + h + bottom)) newPage();
      if (!full()) {
        const double startY = y_;
        y_ += top;
        // A picture that cannot be decoded records no command, yet its height is still taken
        // below, so the division into pages does not depend on libvips being there.
        if (Surface s = decode(*p.image->image)) {
          Command c(Command::Kind::image);
          c.x = x + left;
          c.y = y_;
          c.w = w;
          c.h = h;
          c.surface = s;
          pages_.back().foreground.push_back(c);
        }
        y_ += h + bottom;
        boxes(st, x, width, startY, y_);
      }
      advance(st.spacingAfter + below);
      return;
    }
    Layout layout = layoutFor(cr_, doc_.font, p, innerWidth);
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    // Top of the part of this paragraph that stands on the current page. Each part gets boxes of
    // its own, so a frame never has to span two pages.
    double fragmentTop = y_;
    bool firstLine = true;
    int index = 0;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      const int baseline = pango_layout_iter_get_baseline(iter);
      int y0 = 0, y1 = 0;
      pango_layout_iter_get_line_yrange(iter, &y0, &y1);
      const double lineHeight = static_cast<double>(y1 - y0) / PANGO_SCALE;
      const double extra = firstLine ? top : 0;
      // A line that does not fit moves to a new page, except at the top of one: moving would not
      // help there, so a line taller than the column is placed all the same. The top padding
      // counts for the first line only.
      if (!fits(extra + lineHeight) && !atPageTop()) {
        boxes(st, x, width, fragmentTop, y_ + bottom);
        newPage();
        fragmentTop = y_;
      }
      if (full()) break;
      if (firstLine) y_ += top;
      Command c(Command::Kind::text);
      c.x = x + left + st.firstLineHeadIndent + static_cast<double>(logical.x) / PANGO_SCALE;
      // Pango measures baselines from the top of the layout, while y_ starts over on each page.
      // Taking off the line's own top leaves the distance within the line: top 40 and baseline 52
      // put the text 12 below y_.
      c.y = y_ + static_cast<double>(baseline - y0) / PANGO_SCALE;
      c.layout = layout;
      c.lineIndex = index;
      c.lineX = static_cast<double>(logical.x) / PANGO_SCALE;
      pages_.back().foreground.push_back(c);
      y_ += lineHeight;
      firstLine = false;
      ++index;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    y_ += bottom;
    if (!full()) boxes(st, x, width, fragmentTop, y_);
    advance(st.spacingAfter + below);
  }

  // One table: the paragraphs of its cells, row by row. A row that does
  // not fit below the text so far starts on a new page; a row taller than
  // a whole page is split between lines, each part framed like the row.
  void table(const std::vector<const Paragraph*>& cells) {
    // The maps put rows and columns in the order of their numbers, while paragraphs of one cell
    // keep the order of the document. Every paragraph passed in must have a cell, which render()
    // checks. A cell's x follows from the widths of the cells before it in the row, not from its
    // column number.
    std::map<std::int64_t, std::map<std::int64_t, std::vector<const Paragraph*>>> rows;
    for (const auto* p : cells) rows[p->style.cell->row][p->style.cell->column].push_back(p);
    for (const auto& [r, row] : rows) {
      std::vector<CellLines> laid;
      double cx = 0;
      double rowHeight = 0;
      for (const auto& [c, paras] : row) {
        // The first paragraph of a cell speaks for the whole cell: its width share and its box are
        // used. In a column of 500, a share of 25 percent is 125 wide.
        const auto& place = *paras.front()->style.cell;
        CellLines cell;
        cell.x = cx;
        cell.width = columnWidth_ * place.widthPercent / 100;
        cell.box = &place.box;
        const double pad = place.box.left.padding + place.box.left.border;
        for (const auto* p : paras) layCellParagraph(cell, *p, std::max(1.0, cell.width - 2 * pad));
        rowHeight = std::max(rowHeight, cell.framing() + cell.end);
        cx += cell.width;
        laid.push_back(std::move(cell));
      }
      // Moves on only if the row can then stand whole. With a column height of 700 of which 600 is
      // used, a row of 150 goes to the next page, while a row of 900 starts in the remaining 100
      // and is split.
      if (!fits(rowHeight) && !atPageTop() && rowHeight <= columnHeight_ + 0.01) newPage();
      if (full()) return;
      // The loop ends because rowPart() takes at least one line from every unfinished cell on a
      // fresh page. At the page limit newPage() adds nothing, hence the second test of full().
      while (true) {
        const bool done = rowPart(laid);
        if (full()) return;
        if (done) break;
        newPage();
        if (full()) return;
      }
    }
  }

  void pageBreak() {
    if (!full()) newPage();
  }

  std::vector<PageContent>& pages() { return pages_; }
  double columnWidth() const { return columnWidth_; }

 private:
  // The lines of one table cell, placed from the top of the cell's content
  // (below its top padding), and how far earlier parts of the row have
  // drawn them.
  struct CellLine {
    Layout layout;
    int index = 0;
    double lineX = 0;
    double top = 0, bottom = 0, baseline = 0;
  };
  struct CellLines {
    double x = 0, width = 0;
    const TextBlock* box = nullptr;
    std::vector<CellLine> lines;
    // The content's height, the spacing after its last paragraph included.
    double end = 0;
    // The first line not drawn yet; equal to lines.size() once the cell is done.
    std::size_t next = 0;
    // Where the content drawn in the current part of the row begins.
    double offset = 0;
    double framing() const { return box->top.padding + box->bottom.padding; }
  };

  // Appends the lines of one paragraph below what the cell already holds and draws nothing.
  // Positions are relative to the cell's content, so they stay valid whichever page a line ends up
  // on.
  void layCellParagraph(CellLines& cell, const Paragraph& p, double width) {
    Layout layout = layoutFor(cr_, doc_.font, p, width);
    cell.end += p.style.spacingBefore;
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    int index = 0;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      int y0 = 0, y1 = 0;
      pango_layout_iter_get_line_yrange(iter, &y0, &y1);
      CellLine line;
      line.layout = layout;
      line.index = index++;
      line.lineX = static_cast<double>(logical.x) / PANGO_SCALE;
      line.top = cell.end + static_cast<double>(y0) / PANGO_SCALE;
      line.bottom = cell.end + static_cast<double>(y1) / PANGO_SCALE;
      line.baseline = cell.end + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
      cell.lines.push_back(std::move(line));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    int lw = 0, lh = 0;
    pango_layout_get_size(layout.get(), &lw, &lh);
    // Added only after the loop: while lines are collected, cell.end has to stay at the top of
    // this layout, because y0, y1 and the baseline are measured from there.
    cell.end += static_cast<double>(lh) / PANGO_SCALE + p.style.spacingAfter;
  }

  // Draws as much of a row as fits below y_ on this page: in every cell the
  // lines that fit whole, at least one line per cell on an empty page so a
  // line taller than the page still shows. True when the row is complete.
  bool rowPart(std::vector<CellLines>& cells) {
    // The height left between the cursor and the foot of the column. The first loop only decides
    // how many lines each cell gets; nothing may be recorded before the common height of this part
    // is known.
    const double room = page_.margin + columnHeight_ - y_;
    std::vector<std::size_t> upTo(cells.size());
    double partHeight = 0;
    bool any = false;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      auto& cell = cells[k];
      const double content = room - cell.framing();
      std::size_t n = cell.next;
      while (n < cell.lines.size() && cell.lines[n].bottom - cell.offset <= content + 0.01) ++n;
      if (n == cell.next && n < cell.lines.size() && atPageTop()) ++n;
      any = any || n > cell.next;
      upTo[k] = n;
    }
    const bool complete = std::all_of(cells.begin(), cells.end(), [](const CellLines& c) { return c.next == c.lines.size(); });
    // Nothing of the row fits here (or it was all drawn already): leave the
    // page to the next part.
    if (!any && !complete) return false;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const auto& cell = cells[k];
      double used = 0;
      // A cell whose last line is drawn in this part also counts the spacing after its last
      // paragraph, but no more than the room allows, so spacing alone cannot push the frame out of
      // the column. The next statement makes sure that the drawn lines are always covered.
      if (upTo[k] == cell.lines.size())
        used = std::min(cell.end - cell.offset, std::max(room - cell.framing(), 0.0));
      if (upTo[k] > cell.next) used = std::max(used, cell.lines[upTo[k] - 1].bottom - cell.offset);
      // The tallest cell sets the height of this part, and every cell is filled and framed to it.
      partHeight = std::max(partHeight, cell.framing() + used);
    }
    for (std::size_t k = 0; k < cells.size(); ++k) {
      auto& cell = cells[k];
      const double x = page_.margin + cell.x;
      if (cell.box->background) fill(x, y_, cell.width, partHeight, *cell.box->background, true);
      const double w = cell.box->top.border;
      // The edges are strips inside the cell's own rectangle, so neighbouring frames lie side by
      // side instead of overlapping. Each part of a split row is closed at its top and bottom.
      if (w > 0) {
        fill(x, y_, cell.width, w, cell.box->top.color, false);
        fill(x, y_ + partHeight - w, cell.width, w, cell.box->top.color, false);
        fill(x, y_, w, partHeight, cell.box->top.color, false);
        fill(x + cell.width - w, y_, w, partHeight, cell.box->top.color, false);
      }
      const double top = y_ + cell.box->top.padding;
      for (std::size_t n = cell.next; n < upTo[k]; ++n) {
        const auto& line = cell.lines[n];
        Command c(Command::Kind::text);
        c.x = x + cell.box->left.padding + cell.box->left.border + line.lineX;
        c.y = top + line.baseline - cell.offset;
        c.layout = line.layout;
        c.lineIndex = line.index;
        c.lineX = line.lineX;
        pages_.back().foreground.push_back(c);
      }
      cell.next = upTo[k];
      // The next part starts counting at the first line left over. With lines at 0-14, 14-28 and
      // 28-42 and two of them drawn, offset becomes 28, so the third line stands at the top of the
      // next part.
      if (cell.next < cell.lines.size()) cell.offset = cell.lines[cell.next].top;
    }
    y_ += partHeight;
    return std::all_of(cells.begin(), cells.end(), [](const CellLines& c) { return c.next == c.lines.size(); });
  }

  // The 0.01 here and in the other comparisons absorbs rounding in the sums, so that content that
  // exactly fills the column is not sent to another page.
  bool fits(double h) const { return y_ + h <= page_.margin + columnHeight_ + 0.01; }
  bool atPageTop() const { return y_ <= page_.margin + 0.01; }
  bool full() const { return overflow_; }
  // Spacing stops at the foot of the column and never opens a page; the next line or row that does
  // not fit does that.
  void advance(double h) { y_ = std::min(y_ + h, page_.margin + columnHeight_); }

  // Callers must test full() afterwards: at the limit no page is added and y_ stays where it was.
  void newPage() {
    if (static_cast<std::int64_t>(pages_.size()) >= kMaxPages) {
      overflow_ = true;
      return;
    }
    pages_.emplace_back();
    y_ = page_.margin;
  }

  void fill(double x, double y, double w, double h, const std::optional<std::string>& color, bool background) {
    Command c(Command::Kind::fill);
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.color = AttributedDocument::color(color);
    (background ? pages_.back().background : pages_.back().foreground).push_back(c);
  }

  // All blocks share the paragraph's top and bottom, and only the width differs. At a width of
  // 480, a block of 50 percent is 240 wide, and its right border of 2 starts at x + 238.
  // Backgrounds go beneath the text, borders above it.
  void boxes(const ParagraphStyle& st, double x, double width, double top, double bottom) {
    for (const auto& b : st.blocks) {
      const double w = width * b.widthPercent / 100;
      if (b.background) fill(x, top, w, bottom - top, b.background, true);
      if (b.top.border > 0) fill(x, top, w, b.top.border, b.top.color, false);
      if (b.bottom.border > 0) fill(x, bottom - b.bottom.border, w, b.bottom.border, b.bottom.color, false);
      if (b.left.border > 0) fill(x, top, b.left.border, bottom - top, b.left.color, false);
      if (b.right.border > 0) fill(x + w - b.right.border, top, b.right.border, bottom - top, b.right.color, false);
    }
  }

  // Null means that the picture is left out, not that rendering fails. The libvips error text is
  // cleared on each failure, since it would otherwise stay and turn up in the message of a later,
  // unrelated one.
  static Surface decode(const std::string& bytes) {
    // Through libvips to PNG, which cairo reads itself.
    const vips::VipsLibrary* v = officeVipsOrNull();
    if (v == nullptr) return nullptr;
    VipsImage* image = v->imageNewFromBuffer(bytes.data(), bytes.size(), "", nullptr);
    if (!image) {
      v->errorClear();
      return nullptr;
    }
    void* png = nullptr;
    std::size_t length = 0;
    // The PNG lives only until cairo has read it a few lines below, so little compression costs
    // nothing but a moment's memory.
    const int result = v->pngsaveBuffer(image, &png, &length, "compression", 1, nullptr);
    v->objectUnref(image);
    if (result != 0) {
      v->errorClear();
      return nullptr;
    }
    cairo_surface_t* s = pngSurface(static_cast<const unsigned char*>(png), length);
    // Reads all the bytes before it returns, so the buffer can be freed right after, whatever the
    // result.
    v->free(png);
    if (s == nullptr) return nullptr;
    return Surface(s, SurfaceFree{});
  }

  cairo_t* cr_;
  const AttributedDocument& doc_;
  PDFComposer::Page page_;
  double columnWidth_;
  double columnHeight_;
  double y_ = 0;
  bool overflow_ = false;
  std::vector<PageContent> pages_;

 public:
  void start() { y_ = page_.margin; }
};

// A text for a single-quoted value of a cairo tag attribute.
std::string tagQuoted(const std::string& text) {
  // The backslash needs escaping as much as the quote, because it begins an escape itself. The
  // text a'b\c becomes 'a\'b\\c'.
  std::string out = "'";
  for (const char ch : text) {
    if (ch == '\'' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "'";
}

// Link annotations over the parts of one drawn line that carry a link.
void annotateLinks(cairo_t* cr, const Command& c, PangoLayoutLine* line) {
  const auto* links = static_cast<const LinkSpans*>(g_object_get_data(G_OBJECT(c.layout.get()), kLinkSpansKey));
  if (!links || links->empty()) return;
  const auto lineStart = static_cast<guint>(line->start_index);
  const auto lineEnd = lineStart + static_cast<guint>(line->length);
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  // logical.y is measured from the baseline and is negative above it: a baseline at 100 and a
  // logical.y of -11 put the top at 89.
  const double top = c.y + static_cast<double>(logical.y) / PANGO_SCALE;
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  // The x ranges asked for below are relative to the layout, not to the line, so the alignment
  // offset has to come off first. With c.x at 130 and lineX at 30 the layout begins at 100, and a
  // range starting at 45 lies at 145.
  const double layoutLeft = c.x - c.lineX;
  for (const auto& span : *links) {
    // The share of the link on this line. A link over bytes 10 to 40 and a line over bytes 25 to
    // 60 give 25 to 40; the rest is annotated with the line before.
    const guint from = std::max(span.start, lineStart), to = std::min(span.end, lineEnd);
    if (from >= to) continue;
    int* ranges = nullptr;
    int count = 0;
    // Where text directions mix, one stretch of bytes can show as several separate pieces on a
    // line, and each piece gets a rectangle of its own.
    pango_layout_line_get_x_ranges(line, static_cast<int>(from), static_cast<int>(to), &ranges, &count);
    for (int r = 0; r < count; ++r) {
      const double x0 = layoutLeft + static_cast<double>(ranges[2 * r]) / PANGO_SCALE;
      const double x1 = layoutLeft + static_cast<double>(ranges[2 * r + 1]) / PANGO_SCALE;
      if (x1 <= x0) continue;
      char rect[160];
      std::snprintf(rect, sizeof rect, " rect=[%.2f %.2f %.2f %.2f]", x0, top, x1 - x0, height);
      const std::string attributes = "uri=" + tagQuoted(span.uri) + rect;
      // Nothing is drawn between begin and end, since the rect attribute already says where the
      // link lies.
      cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
      cairo_tag_end(cr, CAIRO_TAG_LINK);
    }
    g_free(ranges);
  }
}

void draw(cairo_t* cr, const Command& c) {
  switch (c.kind) {
    case Command::Kind::fill:
    case Command::Kind::line:
      cairo_set_source_rgb(cr, c.color.red, c.color.green, c.color.blue);
      cairo_rectangle(cr, c.x, c.y, c.w, c.h);
      cairo_fill(cr);
      break;
    case Command::Kind::text: {
      PangoLayoutLine* line = pango_layout_get_line_readonly(c.layout.get(), c.lineIndex);
      if (!line) break;
      cairo_move_to(cr, c.x, c.y);
      pango_cairo_show_layout_line(cr, line);
      annotateLinks(cr, c, line);
      break;
    }
    case Command::Kind::image: {
      const double sw = cairo_image_surface_get_width(c.surface.get());
      const double sh = cairo_image_surface_get_height(c.surface.get());
      cairo_save(cr);
      cairo_translate(cr, c.x, c.y);
      // Scales image pixels to the size on the page: 200 pixels across at a width of 150 give
      // 0.75. The save and restore around it keep this from reaching the commands that follow.
      cairo_scale(cr, c.w / sw, c.h / sh);
      cairo_set_source_surface(cr, c.surface.get(), 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      break;
    }
  }
}

}  // namespace

// Lays out the whole document first and draws the pages afterwards. The result is empty when cairo
// reports an error on creating or on finishing the PDF, so a partly written file is not returned.
std::optional<std::string> PDFComposer::render(const AttributedDocument& document, const Footer& footer,
                                               const Page& page) {
  std::string out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out, page.width, page.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  {
    // Owns the texts that `paras` points into, so it must stay until the last page is drawn.
    std::vector<Run> pieces;
    const auto paras = paragraphs(document.text, pieces);
    Flow flow(cr, document, page);
    flow.start();
    for (std::size_t i = 0; i < paras.size(); ++i) {
      const auto& p = paras[i];
      if (p.pageBreak) {
        flow.pageBreak();
      } else if (p.style.cell) {
        // Takes all neighbouring paragraphs of the same table at once; a different table id ends
        // the group, so two adjoining tables stay apart. For paragraphs 3 to 6 the inner loop
        // stops at 7, and the step back to 6 makes up for the outer loop's own increment.
        std::vector<const Paragraph*> cells;
        const auto id = p.style.cell->table;
        while (i < paras.size() && paras[i].style.cell && paras[i].style.cell->table == id) cells.push_back(&paras[i++]);
        --i;
        flow.table(cells);
      } else {
        flow.paragraph(p, page.margin, flow.columnWidth());
      }
    }
    auto& pages = flow.pages();
    // Trailing pages that show nothing go, one page always stays.
    while (pages.size() > 1 && pages.back().foreground.empty() && pages.back().background.empty()) pages.pop_back();
    for (std::size_t n = 0; n < pages.size(); ++n) {
      for (const auto& c : pages[n].background) draw(cr, c);
      for (const auto& c : pages[n].foreground) draw(cr, c);
      if (footer) {
        // The footer is asked with page numbers from 1 and may return nothing for a page.
        if (auto label = footer(static_cast<std::int64_t>(n) + 1)) {
          Paragraph p;
          p.runs.push_back(&*label);
          Layout layout = layoutFor(cr, document.font, p, page.width);
          int w = 0, h = 0;
          pango_layout_get_pixel_size(layout.get(), &w, &h);
          // Without a width the label is measured unwrapped, so w is its natural width and it can
          // be set to end at the right margin. On a page 595 wide with a margin of 56, a label of
          // 60 starts at 479.
          pango_layout_set_width(layout.get(), -1);
          pango_layout_get_pixel_size(layout.get(), &w, &h);
          cairo_move_to(cr, page.width - page.margin - w, page.height - page.margin / 2 - h);
          pango_cairo_show_layout(cr, layout.get());
        }
      }
      cairo_show_page(cr);
    }
  }
  cairo_destroy(cr);
  // cairo may hand over the last bytes only here, so the status is read, and `out` returned, after
  // this call.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace corvane::office
