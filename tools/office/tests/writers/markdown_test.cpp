/*
 * Checks how Markdown is read, from inline marks up to whole documents, before any format is
 * written. Inline text is read in two ways, by parseInline on a bare string and by
 * DocumentBlock::parse as part of a document, so many constructs appear in both tables, at times
 * with different results. Expected tokens are built with the short helpers at the top, and
 * outline() flattens a block to one string so that whole documents can be compared. Large
 * generated inputs test the limits on nesting and on unclosed marks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/office/writers/document_block.h"

namespace corvane::office {
namespace {

using K = InlineToken::Kind;
// These helpers leave title and alt at their defaults; expectations with a link title go through
// titled().
InlineToken T(std::string s) { return InlineToken::make(K::text, std::move(s)); }
InlineToken M(std::string s) { return InlineToken::make(K::math, std::move(s)); }
InlineToken C(std::string s) { return InlineToken::make(K::code, std::move(s)); }
InlineToken L(std::string s) { return InlineToken::make(K::linkOpen, std::move(s)); }
InlineToken X(K k) { return InlineToken::make(k); }

struct InlineCase {
  // Only printed, not used as a test name, so it may contain blanks. The names in ParagraphTable
  // may not.
  const char* name;
  std::string input;
  InlineTokens expected;
};

class InlineTable : public ::testing::TestWithParam<InlineCase> {};

void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }

TEST_P(InlineTable, Parses) {
  const auto& c = GetParam();
  // Compares the whole list, so the split into tokens counts too: "a * b" must be one text token,
  // not three.
  EXPECT_EQ(parseInline(c.input), c.expected) << c.name;
}

// In "rule of three" the inner ** could open or close, and its length plus that of the single star
// is 3. CommonMark forbids such a pair when one side can do both, so ** stays text and the outer
// stars match. Dollars have limits of their own: no blank just inside, no line feed between single
// ones, and no digit after the closer, which is what keeps prices as text. The backslash in 5\%
// stays, although CommonMark would let it escape the percent sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineTable,
    ::testing::Values(
        InlineCase{"em", "*a*", {X(K::emOpen), T("a"), X(K::emClose)}},
        InlineCase{"strong", "**a**", {X(K::strongOpen), T("a"), X(K::strongClose)}},
        InlineCase{"strong em nested", "***a***",
                   {X(K::emOpen), X(K::strongOpen), T("a"), X(K::strongClose), X(K::emClose)}},
        InlineCase{"strike", "~~a~~", {X(K::strikeOpen), T("a"), X(K::strikeClose)}},
        InlineCase{"one tilde literal", "~a~", {T("~a~")}},
        InlineCase{"three tildes literal", "~~~a~~~", {T("~~~a~~~")}},
        InlineCase{"snake case", "snake_case_name", {T("snake_case_name")}},
        InlineCase{"rule of three", "*foo**bar*", {X(K::emOpen), T("foo**bar"), X(K::emClose)}},
        // CommonMark's delimiter-run rules.
        InlineCase{"star before blank opens nothing", "a * foo bar*", {T("a * foo bar*")}},
        InlineCase{"star after blank closes nothing", "*foo bar *", {T("*foo bar *")}},
        InlineCase{"strong closer after blank", "**foo bar **", {T("**foo bar **")}},
        InlineCase{"underscores inside emphasis", "_foo_bar_baz_", {X(K::emOpen), T("foo_bar_baz"), X(K::emClose)}},
        InlineCase{"unicode word underscores", "\xD0\xBF\xD1\x80_\xD0\xB8_", {T("\xD0\xBF\xD1\x80_\xD0\xB8_")}},
        InlineCase{"extra opener stays text", "**foo*", {T("*"), X(K::emOpen), T("foo"), X(K::emClose)}},
        InlineCase{"extra closer stays text", "*foo**", {X(K::emOpen), T("foo"), X(K::emClose), T("*")}},
        InlineCase{"nested in parentheses", "*(*foo*)*",
                   {X(K::emOpen), T("("), X(K::emOpen), T("foo"), X(K::emClose), T(")"), X(K::emClose)}},
        InlineCase{"strong inside strong", "__foo, __bar__, baz__",
                   {X(K::strongOpen), T("foo, "), X(K::strongOpen), T("bar"), X(K::strongClose), T(", baz"),
                    X(K::strongClose)}},
        InlineCase{"intraword triple", "foo***bar***baz",
                   {T("foo"), X(K::emOpen), X(K::strongOpen), T("bar"), X(K::strongClose), X(K::emClose), T("baz")}},
        InlineCase{"underscore em", "_a_ b", {X(K::emOpen), T("a"), X(K::emClose), T(" b")}},
        InlineCase{"unmatched star", "a * b", {T("a * b")}},
        InlineCase{"intraword star", "a*b*c", {T("a"), X(K::emOpen), T("b"), X(K::emClose), T("c")}},
        InlineCase{"prices", "costs $5 and $10", {T("costs $5 and $10")}},
        InlineCase{"dollar math", "let $x$ be", {T("let "), M("x"), T(" be")}},
        InlineCase{"dollar blank inside", "$ x$", {T("$ x$")}},
        InlineCase{"dollar no line feed", "$a\nb$", {T("$a"), X(K::softBreak), T("b$")}},
        InlineCase{"double dollar spans lines", "$$a\nb$$", {M("a\nb")}},
        InlineCase{"paren math", "\\(a+b\\)", {M("a+b")}},
        InlineCase{"bracket math", "\\[x\\]", {M("x")}},
        InlineCase{"unclosed paren", "\\(a", {T("(a")}},
        InlineCase{"escaped dollar", "\\$x$", {T("$x$")}},
        InlineCase{"percent not escapable", "5\\%", {T("5\\%")}},
        InlineCase{"dollar digit after", "$x$5", {T("$x$5")}},
        InlineCase{"code span", "``a` b``", {C("a` b")}},
        InlineCase{"code trims one space", "` a `", {C("a")}},
        InlineCase{"code only spaces", "`  `", {C("  ")}},
        InlineCase{"three ticks not closer", "``a```", {T("``a```")}},
        InlineCase{"link with title", "[a *b*](http://x.nl \"t\")",
                   {L("http://x.nl"), T("a "), X(K::emOpen), T("b"), X(K::emClose), X(K::linkClose)}},
        InlineCase{"angle destination", "[a](<my file.png>)", {L("my file.png"), T("a"), X(K::linkClose)}},
        InlineCase{"balanced parens", "[a](f(x))", {L("f(x)"), T("a"), X(K::linkClose)}},
        InlineCase{"blank before paren", "[a] (b)", {T("[a] (b)")}},
        InlineCase{"image", "![alt *x*](data:image/png;base64,AA)",
                   {InlineToken::make(K::image, "data:image/png;base64,AA", "alt x")}},
        InlineCase{"autolink", "<https://a.nl/x>", {L("https://a.nl/x"), T("https://a.nl/x"), X(K::linkClose)}},
        InlineCase{"email", "<a@b.nl>", {L("mailto:a@b.nl"), T("a@b.nl"), X(K::linkClose)}},
        InlineCase{"html tag", "<b>x", {T("<b>x")}},
        InlineCase{"www", "see www.a.nl.", {T("see "), L("http://www.a.nl"), T("www.a.nl"), X(K::linkClose), T(".")}},
        InlineCase{"url paren kept", "https://a.nl/f(x)",
                   {L("https://a.nl/f(x)"), T("https://a.nl/f(x)"), X(K::linkClose)}},
        InlineCase{"url paren dropped", "(https://a.nl/x)",
                   {T("("), L("https://a.nl/x"), T("https://a.nl/x"), X(K::linkClose), T(")")}},
        InlineCase{"hard break", "a  \n   b", {T("a"), X(K::hardBreak), T("b")}},
        InlineCase{"soft break", "a \n b", {T("a"), X(K::softBreak), T("b")}},
        InlineCase{"backslash break", "a \\\n b", {T("a "), X(K::hardBreak), T(" b")}}));

TEST(InlineParser, DeeplyNestedLinkLabelsStayText) {
  // Each label is parsed again for its own links; past a fixed depth the
  // label is kept as text instead of recursing further.
  const int levels = 20000;
  std::string text;
  // Builds "[[[kern](u)](u)](u)" with 20000 levels, so a parser that recursed once per level would
  // risk running out of stack.
  for (int i = 0; i < levels; ++i) text += '[';
  text += "kern";
  for (int i = 0; i < levels; ++i) text += "](u)";
  const auto tokens = parseInline(text);
  std::size_t opens = 0;
  for (const auto& t : tokens) opens += t.kind == InlineToken::Kind::linkOpen ? 1 : 0;
  // Pins the depth limit exactly; whoever changes the limit must change this number with it.
  EXPECT_EQ(opens, 32u);
  EXPECT_NE(InlineToken::plainText(tokens).find("kern"), std::string::npos);
  // Ordinary nesting is parsed as before.
  const auto nested = parseInline("[a [b](x) c](y)");
  // The outer link is the first token, where CommonMark would keep the inner link and leave the
  // outer brackets as text.
  EXPECT_EQ(nested.front(), InlineToken::make(InlineToken::Kind::linkOpen, "y"));
}

TEST(InlineToken, PlainText) {
  const InlineTokens tokens{T("a"), X(K::strongOpen), T("b"), X(K::strongClose), X(K::softBreak),
                            InlineToken::make(K::image, "p.png", "")};
  // Marks add nothing, a soft break becomes a line feed, and a picture without alternative text is
  // represented by its address.
  EXPECT_EQ(InlineToken::plainText(tokens), "ab\np.png");
}

TEST(DocumentBlock, RightToLeft) {
  // Digits do not decide the direction. The first letter does: Hebrew after "12" gives true, while
  // Arabic after a Latin word gives false, and so does text without letters.
  EXPECT_TRUE(isRightToLeftText("12 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
  EXPECT_FALSE(isRightToLeftText("hello \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"));
  EXPECT_FALSE(isRightToLeftText("123"));
}

TEST(Normalization, RemovesCitationsAndControls) {
  // One input for several rules: the byte order mark, the citation between the lenticular
  // brackets, and the line end at the end of the text all go.
  EXPECT_EQ(normalizedMarkdown("\xEF\xBB\xBFHallo【4:2†bron.pdf】 wereld\r\n"), "Hallo wereld");
  // A citation cut off before its closing bracket is removed up to the end, and the blank before
  // it goes with it.
  EXPECT_EQ(normalizedMarkdown("tekst 【12"), "tekst");
  // The literal is split because a hex escape takes in every hex digit that follows: the "c" of
  // "cite" would otherwise become part of \x80. The second marker has no end, so the text after it
  // is dropped.
  EXPECT_EQ(normalizedMarkdown("a\xEE\x88\x80" "cite\xEE\x88\x81 b\xEE\x88\x80open"), "a b");
  EXPECT_EQ(normalizedMarkdown("a\vb\fc\td"), "abc\td");
  // A lone carriage return counts as a line end and is not dropped like the other control
  // characters above.
  EXPECT_EQ(normalizedMarkdown("a\rb"), "a\nb");
}

TEST(DocumentTitle, Rules) {
  // A heading of any level beats a paragraph that comes before it.
  EXPECT_EQ(documentTitle("Zin.\n\n## Plan\n\nMeer."), "Plan");
  // Without a heading the first text serves, even when it is code. Only a document without text
  // gets the fixed "Export".
  EXPECT_EQ(documentTitle("```\ncode line\n```"), "code line");
  EXPECT_EQ(documentTitle(""), "Export");
  // An empty heading still counts as the heading found, so the title is empty and neither "tekst"
  // nor "Export" takes its place.
  EXPECT_EQ(documentTitle("#\ntekst"), "");
}

using BK = DocumentBlock::Kind;

std::vector<BK> kinds(const std::vector<DocumentBlock>& blocks) {
  std::vector<BK> out;
  for (const auto& b : blocks) out.push_back(b.kind);
  return out;
}

TEST(BlockParser, Fences) {
  // A longer fence closes (one indented four spaces would be code).
  auto b = DocumentBlock::parse("````\na\n```\n   `````\nb");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].kind, BK::code);
  EXPECT_EQ(b[0].text, "a\n```");
  EXPECT_EQ(b[1].text, "b");
  // A closing fence may not have text after it, so "``` nope" belongs to the code.
  b = DocumentBlock::parse("```\nx\n``` nope\n```");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, "x\n``` nope");
  b = DocumentBlock::parse("- item\n\n  ```\n  code\n- next");
  // The unclosed fence ends with the item's lines; the next bullet is a new item.
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[1].kind, BK::code);
  EXPECT_EQ(b[1].text, "code");
}

TEST(BlockParser, RulesAndLists) {
  // Each line could also be read as nested bullets; the rule takes precedence.
  EXPECT_EQ(kinds(DocumentBlock::parse("- - -")), std::vector<BK>{BK::rule});
  EXPECT_EQ(kinds(DocumentBlock::parse("* * *")), std::vector<BK>{BK::rule});
  // Another delimiter or bullet starts another list.
  auto b = DocumentBlock::parse("1) a\n2. b");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NE(b[0].list->id, b[1].list->id);
  b = DocumentBlock::parse("- a\n+ b");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NE(b[0].list->id, b[1].list->id);
  // The start belongs to the list and not to the item, so the item written "4." still reports 3.
  // The three blanks reach the content column after "4. ", which nests the bullet.
  b = DocumentBlock::parse("3. a\n4. b\n   - c");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].list->start, 3);
  EXPECT_TRUE(b[1].list->ordered);
  EXPECT_EQ(b[2].list->level, 1);
  EXPECT_FALSE(b[2].list->ordered);
  // A numbered list may interrupt a paragraph only when it starts at 1, so "3. niet" stays text
  // and "1. wel" opens a list.
  b = DocumentBlock::parse("tekst\n3. niet\n1. wel");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].text, "tekst\n3. niet");
  // Directly under text a single dash is a heading underline of level 2; alone, as in the next
  // case, it is an empty item.
  b = DocumentBlock::parse("tekst\n-");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].kind, BK::heading);
  EXPECT_EQ(b[0].level, 2);
  b = DocumentBlock::parse("-");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].list->item);
  EXPECT_EQ(b[0].text, "");
  // Code that starts an item stands under the item's marker, in the list.
  b = DocumentBlock::parse("- ```\n  x\n  ```");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[0].list->item);
  EXPECT_EQ(b[0].text, "");
  EXPECT_EQ(b[1].kind, BK::code);
  EXPECT_EQ(b[1].list->id, b[0].list->id);
  EXPECT_FALSE(b[1].list->item);
  // A quote that starts an item stands under the item's marker.
  b = DocumentBlock::parse("- > quoted\n\n  para");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_TRUE(b[0].list->item);
  EXPECT_FALSE(b[0].quote);
  EXPECT_TRUE(b[1].quote);
  EXPECT_FALSE(b[1].list->item);
  // The paragraph after the quote is the same item's: no second bullet.
  EXPECT_FALSE(b[2].list->item);
  EXPECT_EQ(b[2].list->id, b[0].list->id);
  EXPECT_FALSE(b[2].quote);
}

TEST(BlockParser, QuotesAndBreaks) {
  // The second line has no ">" but continues the quoted paragraph, as CommonMark allows. The blank
  // line ends that, so "c" is outside the quote.
  auto b = DocumentBlock::parse("> a\nb\n\nc");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].text, "a\nb");
  EXPECT_TRUE(b[0].quote);
  EXPECT_FALSE(b[1].quote);
  // A heading cannot continue a paragraph in this way, so it becomes a block of its own.
  b = DocumentBlock::parse("> a\n# H");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].kind, BK::heading);
  b = DocumentBlock::parse("> - x\n>   ```\n>   c\n>   ```");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[0].quote);
  EXPECT_TRUE(b[0].list.has_value());
  // The code is the quoted item's.
  EXPECT_TRUE(b[1].quote);
  EXPECT_EQ(b[1].list->id, b[0].list->id);
  b = DocumentBlock::parse("a  \nb  \nc");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].inlines, (InlineTokens{T("a"), X(K::hardBreak), T("b"), X(K::hardBreak), T("c")}));
  b = DocumentBlock::parse("a\nb\\\nc");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].inlines, (InlineTokens{T("a"), X(K::softBreak), T("b"), X(K::hardBreak), T("c")}));
}

TEST(BlockParser, PageBreaksAndPlaceholders) {
  // The page break comment is recognised in lower case and with extra blanks inside.
  EXPECT_EQ(kinds(DocumentBlock::parse("a\n\n<!--  document_break -->\n\nb")),
            (std::vector<BK>{BK::paragraph, BK::pageBreak, BK::paragraph}));
  // The picture placeholder leaves no block behind, not even an empty paragraph.
  EXPECT_EQ(kinds(DocumentBlock::parse("a\n\n<!-- IMAGE: grafiek -->")), std::vector<BK>{BK::paragraph});
}

TEST(BlockParser, DisplayFormulas) {
  // A formula on its own is a paragraph with a single math token, and the line feeds next to its
  // delimiters are kept.
  auto b = DocumentBlock::parse("$$\nx^2\n$$");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].inlines, InlineTokens{M("\nx^2\n")});
  b = DocumentBlock::parse("\\[a\\]");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].inlines, InlineTokens{M("a")});
  b = DocumentBlock::parse("$$x$$ en meer");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].inlines, (InlineTokens{M("x"), T(" en meer")}));
}

TEST(BlockParser, Tables) {
  // Every unescaped pipe ends a cell, also one in a code span.
  auto b = DocumentBlock::parse("intro\n| a | b |\n|---|:-:|\n| 1 |\n| x | y | z |\nlos\n| `p\\|q` | a\\|b |");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].text, "intro");
  ASSERT_EQ(b[1].kind, BK::table);
  ASSERT_EQ(b[1].rows.size(), 5u);
  EXPECT_EQ(b[1].text, "a | b\n1 | \nx | y\nlos | \np|q | a|b");
  EXPECT_EQ(b[1].rows[4][0], InlineTokens{C("p|q")});
}

// A paragraph's inlines as the document reads them: formulas are set aside
// before the Markdown is read, links as CommonMark reads them.
struct ParagraphCase {
  // Used as the test's name, so only letters, digits and underscores are allowed, and each must be
  // unique.
  const char* name;
  std::string markdown;
  InlineTokens expected;
};

class ParagraphTable : public ::testing::TestWithParam<ParagraphCase> {};

void PrintTo(const ParagraphCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ParagraphTable, Reads) {
  const auto b = DocumentBlock::parse(GetParam().markdown);
  // Also shows that a reference definition leaves no block of its own, since ReferenceLink has two
  // parts in its source and one in the result.
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].inlines, GetParam().expected);
}

// Takes the token by value, so it can wrap a helper call in place.
InlineToken titled(InlineToken t, std::string title) {
  t.title = std::move(title);
  return t;
}

// In FormulaIsNoMarkup the underscores and the star would be open to reading as emphasis if the
// formula were not taken out first; "$ c_3$" has a blank after its dollar and stays text. Inside
// code a formula is left as written, and in a link target it goes back as plain "(x)". The last
// case has a private-use character in the input, which must come through unchanged beside a real
// formula.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphTable,
    ::testing::Values(
        ParagraphCase{"FormulaIsNoMarkup", "$a_1 * b_2$ and $ c_3$", {M("a_1 * b_2"), T(" and $ c_3$")}},
        ParagraphCase{"EscapedDollar", "\\$5 and $6", {T("$5 and $6")}},
        ParagraphCase{"FormulaInCodeSpan", "`$x$` \\(y\\)", {C("$x$"), T(" "), M("y")}},
        ParagraphCase{"FormulaInLinkTarget", "[a](/p\\(x\\))", {L("/p(x)"), T("a"), X(K::linkClose)}},
        ParagraphCase{"FormulaInQuote", "> $$a\n> b$$", {M("a\nb")}},
        ParagraphCase{"LinkWithTitle", "[a](/u \"T\")", {titled(L("/u"), "T"), T("a"), X(K::linkClose)}},
        ParagraphCase{"ReferenceLink", "[a][r]\n\n[r]: /u 'T'", {titled(L("/u"), "T"), T("a"), X(K::linkClose)}},
        ParagraphCase{"Autolink", "<http://a.b/c>", {L("http://a.b/c"), T("http://a.b/c"), X(K::linkClose)}},
        ParagraphCase{"BareAddress", "see www.a.nl.", {T("see "), L("http://www.a.nl"), T("www.a.nl"),
                                                       X(K::linkClose), T(".")}},
        ParagraphCase{"Strikethrough", "~~x~~", {X(K::strikeOpen), T("x"), X(K::strikeClose)}},
        ParagraphCase{"Entities", "&amp; &copy; &#35;", {T("& \u00A9 #")}},
        ParagraphCase{"InlineHtmlAsText", "a <b>c</b>", {T("a <b>c</b>")}},
        ParagraphCase{"OwnPlaceholderCharacters", "\U000F0000 $x$", {T("\U000F0000 "), M("x")}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BlockParser, CodeInANumberedItemKeepsTheList) {
  const auto b = DocumentBlock::parse("1. a\n\n   ```\n   x\n   ```\n2. b\n\nafter");
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[1].kind, BK::code);
  EXPECT_EQ(b[1].text, "x");
  ASSERT_TRUE(b[2].list.has_value());
  // The code block between the items must not end the list; otherwise "2. b" would open a new one
  // that starts at 2.
  EXPECT_EQ(b[2].list->id, b[0].list->id);
  EXPECT_TRUE(b[2].list->item);
  // The blank line before the code makes the list loose, and this already shows on its first
  // block.
  EXPECT_FALSE(b[0].list->tight);
  EXPECT_FALSE(b[3].list.has_value());
  EXPECT_EQ(b[3].text, "after");
}

// Hostile answers: deep nesting does not exhaust the stack, and openers
// without closers are each looked for once.
TEST(BlockParser, HostileInputIsReadWhole) {
  // All 20000 levels collapse into one paragraph that is simply marked as quoted.
  auto b = DocumentBlock::parse(std::string(20000, '>') + " x");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(b[0].quote);
  std::string lists;
  // Item k is indented by 2k blanks, so each one is nested in the item before it.
  for (int k = 0; k < 2000; ++k) lists += std::string(static_cast<std::size_t>(k) * 2, ' ') + "- i\n";
  b = DocumentBlock::parse(lists);
  ASSERT_EQ(b.size(), 2000u);
  // Levels count from 0 and stop at 8: deeper items keep their own blocks, as the count of 2000
  // shows, but not their real depth.
  EXPECT_EQ(b.back().list->level, 8);
  std::string openers;
  for (int k = 0; k < 20000; ++k) openers += "` \\( $$ \\[ ``` ";
  b = DocumentBlock::parse(openers + "\n\n" + std::string(5000, '\\') + "[");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].kind, BK::paragraph);
}

// A block as a short outline: its kind, its list (id.level, ordered and
// start, "*" on an item's first block), "q" when quoted, and its text.
std::string outline(const DocumentBlock& b) {
  // Indexed by the numeric value of the kind, so the order must match the enum in
  // document_block.h. Reordering the enum would mislabel blocks without a compile error.
  static const char* kinds[] = {"h", "p", "code", "table", "rule", "break"};
  std::string out = kinds[static_cast<int>(b.kind)];
  // For example "p L3.2o2* 'foo'" is a paragraph in list 3 at level 2, ordered from 2, and the
  // first block of its item.
  if (b.list)
    out += " L" + std::to_string(b.list->id) + "." + std::to_string(b.list->level) +
           (b.list->ordered ? "o" + std::to_string(b.list->start) : "u") + (b.list->item ? "*" : "");
  if (b.quote) out += " q";
  return out + " '" + b.text + "'";
}

struct ReadingCase {
  const char* name;
  const char* markdown;
  // The expected outline() of every block in order, so a block too many fails just like a wrong
  // one.
  std::vector<std::string> blocks;
};

class BlocksAsRead : public ::testing::TestWithParam<ReadingCase> {};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

TEST_P(BlocksAsRead, KeepTheirListsAndQuotes) {
  std::vector<std::string> got;
  for (const auto& b : DocumentBlock::parse(GetParam().markdown)) got.push_back(outline(b));
  EXPECT_EQ(got, GetParam().blocks);
}

// List ids count from 1 within each parse, in the order the lists open, so "1. - 2. foo" gives L1,
// L2 and L3, the first two with empty item blocks. Such a block also keeps the lone "-" of
// EmptyItems in place. In QuotedListThenLazyList the "- bar" opens list 2 outside the quote, since
// a list marker cannot lazily continue a paragraph. Task brackets turn into box characters at the
// head of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlocksAsRead,
    ::testing::Values(
        ReadingCase{"IndentedCodeAtTheStart", "    int x;\n    x = 1;\n\ntext", {"code 'int x;\nx = 1;'", "p 'text'"}},
        ReadingCase{"BlankLinesBeforeIndentedCode", "\n\n    code", {"code 'code'"}},
        ReadingCase{"CodeInAnItem", "- a\n\n  ```\n  x\n  ```\n- b", {"p L1.0u* 'a'", "code L1.0u 'x'", "p L1.0u* 'b'"}},
        ReadingCase{"HeadingInAnItem", "- a\n  # H\n- b", {"p L1.0u* 'a'", "h L1.0u 'H'", "p L1.0u* 'b'"}},
        ReadingCase{"QuoteInAnItem", "- a\n  > q\n- b", {"p L1.0u* 'a'", "p L1.0u q 'q'", "p L1.0u* 'b'"}},
        ReadingCase{"ItemOfAnItem", "- - foo", {"p L1.0u* ''", "p L2.1u* 'foo'"}},
        ReadingCase{"ThreeMarkers", "1. - 2. foo", {"p L1.0o1* ''", "p L2.1u* ''", "p L3.2o2* 'foo'"}},
        ReadingCase{"EmptyItems", "- a\n-\n- c", {"p L1.0u* 'a'", "p L1.0u* ''", "p L1.0u* 'c'"}},
        ReadingCase{"EmptyQuote", ">", {"p q ''"}},
        ReadingCase{"QuotedListThenLazyList", "> - foo\n- bar", {"p L1.0u* q 'foo'", "p L2.0u* 'bar'"}},
        ReadingCase{"BulletChange", "- foo\n- bar\n+ baz", {"p L1.0u* 'foo'", "p L1.0u* 'bar'", "p L2.0u* 'baz'"}},
        ReadingCase{"Tasks", "- [ ] todo\n- [x] done", {"p L1.0u* '\u2610 todo'", "p L1.0u* '\u2611 done'"}}));

TEST(KeepsWithNext, Rules) {
  // A heading must stay with the block after it; the last block has nothing to stay with.
  auto b = DocumentBlock::parse("# H\n\ntext");
  EXPECT_TRUE(keepsWithNext(b, 0));
  EXPECT_FALSE(keepsWithNext(b, 1));
  // A paragraph of 90 characters may be parted from the next one.
  b = DocumentBlock::parse(std::string(90, 'a') + "\n\nb");
  EXPECT_FALSE(keepsWithNext(b, 0));
  // The first item of three is held to the next, that of six is not. The length at which this
  // changes is not pinned here.
  b = DocumentBlock::parse("- a\n- b\n- c");
  EXPECT_TRUE(keepsWithNext(b, 0));
  b = DocumentBlock::parse("- a\n- b\n- c\n- d\n- e\n- f");
  EXPECT_FALSE(keepsWithNext(b, 0));
}

}  // namespace
}  // namespace corvane::office
