/*
 * Parses LaTeX formulas into a tree of MathNode and writes that tree as plain Unicode text or as
 * Office Math XML. MathNode::parse hands the source to Parser, whose methods call each other and
 * share one read position. The tree is lenient: unknown commands become their names and unclosed
 * braces end with the input. Both writers walk the tree recursively and rely on the child order
 * the parser sets up, where a null child means an absent part.
 */
#include "corvane/office/writers/math_node.h"

#include <map>

#include "corvane/office/package/xml.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using Ptr = std::shared_ptr<const MathNode>;

// Keyed by the command name without its backslash. Escaped marks are listed too, so "\{" becomes
// plain text and opens no group, and "\_" starts no subscript.
const std::map<std::string, std::string, std::less<>>& symbols() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"times", "\u00D7"}, {"cdot", "\u00B7"}, {"div", "\u00F7"}, {"pm", "\u00B1"}, {"mp", "\u2213"},
      {"leq", "\u2264"}, {"le", "\u2264"}, {"geq", "\u2265"}, {"ge", "\u2265"}, {"neq", "\u2260"},
      {"ne", "\u2260"}, {"approx", "\u2248"}, {"equiv", "\u2261"}, {"sim", "\u223C"}, {"propto", "\u221D"},
      {"infty", "\u221E"}, {"rightarrow", "\u2192"}, {"to", "\u2192"}, {"leftarrow", "\u2190"},
      {"Rightarrow", "\u21D2"}, {"Leftarrow", "\u21D0"}, {"Leftrightarrow", "\u21D4"},
      {"leftrightarrow", "\u2194"}, {"degree", "\u00B0"}, {"circ", "\u00B0"}, {"angle", "\u2220"},
      {"perp", "\u22A5"}, {"parallel", "\u2225"}, {"in", "\u2208"}, {"notin", "\u2209"}, {"subset", "\u2282"},
      {"subseteq", "\u2286"}, {"cup", "\u222A"}, {"cap", "\u2229"}, {"emptyset", "\u2205"}, {"forall", "\u2200"},
      {"exists", "\u2203"}, {"neg", "\u00AC"}, {"land", "\u2227"}, {"lor", "\u2228"}, {"sum", "\u2211"},
      {"prod", "\u220F"}, {"int", "\u222B"}, {"partial", "\u2202"}, {"nabla", "\u2207"}, {"cdots", "\u22EF"},
      {"ldots", "\u2026"}, {"dots", "\u2026"}, {"vdots", "\u22EE"}, {"prime", "\u2032"}, {"%", "%"},
      {"$", "$"}, {"{", "{"}, {"}", "}"}, {"_", "_"}, {"&", "&"}, {"#", "#"}, {",", " "}, {";", " "},
      {":", " "}, {"!", ""}, {" ", " "}, {"quad", "  "}, {"qquad", "    "}, {"lt", "<"}, {"gt", ">"},
      {"alpha", "\u03B1"}, {"beta", "\u03B2"}, {"gamma", "\u03B3"}, {"delta", "\u03B4"}, {"epsilon", "\u03B5"},
      {"varepsilon", "\u03B5"}, {"zeta", "\u03B6"}, {"eta", "\u03B7"}, {"theta", "\u03B8"},
      {"vartheta", "\u03D1"}, {"iota", "\u03B9"}, {"kappa", "\u03BA"}, {"lambda", "\u03BB"}, {"mu", "\u03BC"},
      {"nu", "\u03BD"}, {"xi", "\u03BE"}, {"pi", "\u03C0"}, {"rho", "\u03C1"}, {"sigma", "\u03C3"},
      {"tau", "\u03C4"}, {"upsilon", "\u03C5"}, {"phi", "\u03C6"}, {"varphi", "\u03C6"}, {"chi", "\u03C7"},
      {"psi", "\u03C8"}, {"omega", "\u03C9"}, {"Gamma", "\u0393"}, {"Delta", "\u0394"}, {"Theta", "\u0398"},
      {"Lambda", "\u039B"}, {"Xi", "\u039E"}, {"Pi", "\u03A0"}, {"Sigma", "\u03A3"}, {"Phi", "\u03A6"},
      {"Psi", "\u03A8"}, {"Omega", "\u03A9"}, {"sin", "sin"}, {"cos", "cos"}, {"tan", "tan"}, {"log", "log"},
      {"ln", "ln"}, {"exp", "exp"}, {"lim", "lim"}, {"max", "max"}, {"min", "min"}, {"euro", "\u20AC"},
      {"backslash", "\\"}, {"vert", "|"}, {"mid", "|"}, {"lbrace", "{"}, {"rbrace", "}"},
      {"langle", "\u27E8"}, {"rangle", "\u27E9"},
  };
  return table;
}

// scriptPart() uses this table only when it covers every character of a script; "n" and "i" are
// the only letters in it.
const std::map<std::string, std::string, std::less<>>& superscripts() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"0", "\u2070"}, {"1", "\u00B9"}, {"2", "\u00B2"}, {"3", "\u00B3"}, {"4", "\u2074"}, {"5", "\u2075"},
      {"6", "\u2076"}, {"7", "\u2077"}, {"8", "\u2078"}, {"9", "\u2079"}, {"+", "\u207A"}, {"-", "\u207B"},
      {"=", "\u207C"}, {"(", "\u207D"}, {")", "\u207E"}, {"n", "\u207F"}, {"i", "\u2071"}};
  return table;
}

// There are no letters here, so "x_i" is written as "x_(i)".
const std::map<std::string, std::string, std::less<>>& subscripts() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"0", "\u2080"}, {"1", "\u2081"}, {"2", "\u2082"}, {"3", "\u2083"}, {"4", "\u2084"},
      {"5", "\u2085"}, {"6", "\u2086"}, {"7", "\u2087"}, {"8", "\u2088"}, {"9", "\u2089"},
      {"+", "\u208A"}, {"-", "\u208B"}, {"=", "\u208C"}, {"(", "\u208D"}, {")", "\u208E"}};
  return table;
}

Ptr textNode(std::string text) {
  auto n = std::make_shared<MathNode>();
  n->kind = MathNode::Kind::text;
  n->text = std::move(text);
  return n;
}

// The order of children is a contract with plainText() and omml(): numerator, denominator for a
// fraction; degree or null, radicand for a root; base, superscript or null, subscript or null for
// scripts.
Ptr makeNode(MathNode::Kind kind, std::vector<Ptr> children) {
  auto n = std::make_shared<MathNode>();
  n->kind = kind;
  n->children = std::move(children);
  return n;
}

bool isAsciiLetter(const std::string& c) {
  return c.size() == 1 && std::isalpha(static_cast<unsigned char>(c[0])) != 0;
}

// Deep braces could exhaust the stack; past this depth the rest reads as
// plain text.
constexpr int kMaxDepth = 200;

// Recursive descent over grapheme clusters. Every pass of the loop in sequence() uses up at least
// one cluster, so parsing ends on any input. The position only moves forward, so one Parser reads
// its source once.
class Parser {
 public:
  explicit Parser(std::string_view source) : g_(source) {}

  // Reads nodes until the terminator, which is consumed, or until the input ends. Without a
  // terminator it reads to the end, and a stray "}" is dropped because atom() returns null for it.
  std::vector<Ptr> sequence(std::optional<char> terminator, int depth = 0) {
    std::vector<Ptr> nodes;
    while (i_ < g_.size()) {
      if (terminator && g_.is(i_, *terminator)) {
        ++i_;
        break;
      }
      if (g_.is(i_, '^') || g_.is(i_, '_')) {
        const bool sup = g_.is(i_, '^');
        ++i_;
        Ptr script = argument(depth);
        // A script belongs to the node just before it, which is taken back off the list to become
        // the base. A formula that starts with "^2" gets an empty text as its base.
        Ptr base = textNode("");
        if (!nodes.empty()) {
          base = nodes.back();
          nodes.pop_back();
        }
        // A second script joins the first instead of nesting: "x_1^2" first gives {x, null, 1},
        // then {x, 2, 1}. A slot already filled keeps its first script. The node is copied because
        // nodes are shared as const.
        if (base->kind == MathNode::Kind::scripts) {
          auto copy = std::make_shared<MathNode>(*base);
          const std::size_t slot = sup ? 1 : 2;
          if (!copy->children[slot]) copy->children[slot] = script;
          nodes.push_back(copy);
        } else {
          nodes.push_back(makeNode(MathNode::Kind::scripts, {base, sup ? script : nullptr, sup ? nullptr : script}));
        }
        continue;
      }
      if (Ptr a = atom(depth)) nodes.push_back(a);
    }
    return nodes;
  }

 private:
  // Reads the operand of a command or script. It returns an empty text rather than null, since the
  // writers follow the children of a fraction and the radicand unchecked. "\frac{1}" at the end of
  // the input therefore gives "1/".
  Ptr argument(int depth) {
    while (g_.is(i_, ' ')) ++i_;
    Ptr a = atom(depth);
    return a ? a : textNode("");
  }

  // Reads one brace group, one command or one cluster; null means that input was consumed but
  // leaves no node, or that none was left. Because a bare operand is one cluster, "\frac12" is 1
  // over 2.
  Ptr atom(int depth) {
    if (i_ >= g_.size()) return nullptr;
    // At the depth limit braces and backslashes are ordinary characters too, so nothing recurses
    // any further.
    if (depth >= kMaxDepth) return textNode(g_.chars[i_++]);
    if (g_.is(i_, '{')) {
      ++i_;
      if (depth >= kMaxDepth) return textNode(literalToBrace());
      auto nodes = sequence('}', depth + 1);
      // A group of one node is replaced by that node, so "{x}" and "x" give the same tree. "{}"
      // stays an empty group.
      if (nodes.size() == 1) return nodes.front();
      return makeNode(MathNode::Kind::group, std::move(nodes));
    }
    if (!g_.is(i_, '\\')) {
      const std::string c = g_.chars[i_++];
      if (c == "}") return nullptr;
      if (c == "~") return textNode(" ");
      if (c == "*") return textNode("\u00B7");
      return textNode(c);
    }
    ++i_;
    std::string name;
    if (i_ < g_.size()) {
      // A name is a run of letters, or else exactly one cluster: "\alpha1" is alpha followed by 1,
      // and "\%" has the name "%". A backslash at the very end leaves the name empty and ends up
      // as an empty text.
      if (isAsciiLetter(g_.chars[i_]) || (U_GET_GC_MASK(g_.first[i_]) & U_GC_L_MASK)) {
        while (i_ < g_.size() && (isAsciiLetter(g_.chars[i_]) || (U_GET_GC_MASK(g_.first[i_]) & U_GC_L_MASK)))
          name += g_.chars[i_++];
      } else {
        name = g_.chars[i_++];
      }
    }
    // The depth grows for operands as well, because a chain such as "\frac\frac\frac" recurses
    // without any braces.
    if (name == "frac" || name == "dfrac" || name == "tfrac") {
      Ptr num = argument(depth + 1);
      Ptr den = argument(depth + 1);
      return makeNode(MathNode::Kind::fraction, {num, den});
    }
    if (name == "sqrt") {
      // The degree stays null without "[", which omml() writes as a hidden degree. For
      // "\sqrt[3]{x}" it is a group holding 3.
      Ptr degree;
      if (g_.is(i_, '[')) {
        ++i_;
        degree = makeNode(MathNode::Kind::group, sequence(']', depth + 1));
      }
      Ptr radicand = argument(depth + 1);
      return makeNode(MathNode::Kind::root, {degree, radicand});
    }
    if (name == "text" || name == "mathrm" || name == "textrm" || name == "mathbf" || name == "textbf" ||
        name == "mathit" || name == "operatorname" || name == "mbox") {
      while (g_.is(i_, ' ')) ++i_;
      // Without a brace the next operand is read as mathematics. With one, the contents are taken
      // literally, so "\text{a_b}" keeps its underscore and makes no subscript.
      if (i_ >= g_.size() || !g_.is(i_, '{')) return argument(depth + 1);
      ++i_;
      return textNode(literalToBrace());
    }
    // Sizing commands leave no node; the bracket after them is read as ordinary text, so "\left("
    // gives "(".
    if (name == "left" || name == "right" || name == "big" || name == "Big" || name == "bigl" || name == "bigr" ||
        name == "displaystyle")
      return nullptr;
    const auto& table = symbols();
    if (const auto it = table.find(name); it != table.end()) return textNode(it->second);
    // An unknown command is shown by its name, without the backslash.
    return textNode(name);
  }

  // The characters up to the "}" that closes an already opened brace.
  std::string literalToBrace() {
    std::string out;
    // Counts the inner braces still open. From "a{b}c}" the result is "a{b}c": the inner pair is
    // kept and the closing brace is consumed but left out.
    int level = 0;
    while (i_ < g_.size()) {
      if (g_.is(i_, '{')) ++level;
      if (g_.is(i_, '}')) {
        if (level == 0) {
          ++i_;
          break;
        }
        --level;
      }
      out += g_.chars[i_++];
    }
    return out;
  }

  markdown::Graphemes g_;
  // Index of the next unread cluster, shared by all the methods above.
  std::size_t i_ = 0;
};

bool allLettersOrNumbers(const std::string& text) {
  const markdown::Graphemes g(text);
  for (const UChar32 c : g.first)
    if (!(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK))) return false;
  return true;
}

// Brackets an operand so that it still reads as one unit on a single line: "\frac{x+1}{2}" becomes
// "(x+1)/2", while "12" and a single character stay bare.
std::string wrap(const MathNode& node) {
  const std::string text = node.plainText();
  if (markdown::Graphemes(text).size() < 2 || allLettersOrNumbers(text)) return text;
  return "(" + text + ")";
}

// All or nothing: "x^{12}" uses raised digits, but in "x^{2k}" the "k" has no raised form, so the
// whole script becomes "^(2k)" instead of a mix.
std::string scriptPart(const MathNode& script, bool sup) {
  const std::string text = script.plainText();
  const auto& table = sup ? superscripts() : subscripts();
  const markdown::Graphemes g(text);
  std::string mapped;
  bool all = !text.empty();
  for (const auto& c : g.chars) {
    const auto it = table.find(c);
    if (it == table.end()) {
      all = false;
      break;
    }
    mapped += it->second;
  }
  if (all) return mapped;
  return std::string(sup ? "^(" : "_(") + text + ")";
}

}  // namespace

// The root is always a group, even around a single node.
MathNode MathNode::parse(std::string_view source) {
  Parser parser(source);
  MathNode root;
  root.kind = Kind::group;
  root.children = parser.sequence(std::nullopt);
  return root;
}

std::string MathNode::plainText() const {
  switch (kind) {
    case Kind::text:
      return text;
    case Kind::fraction:
      return wrap(*children[0]) + "/" + wrap(*children[1]);
    case Kind::root: {
      if (!children[0]) return "\u221A" + wrap(*children[1]);
      // Third and fourth roots have signs of their own; any other degree is written in front of
      // the root sign, so "\sqrt[n]{x}" starts with "n".
      const std::string degree = children[0]->plainText();
      if (degree == "3") return "\u221B" + wrap(*children[1]);
      if (degree == "4") return "\u221C" + wrap(*children[1]);
      return degree + "\u221A" + wrap(*children[1]);
    }
    case Kind::scripts: {
      std::string out = children[0]->plainText();
      // The subscript comes first whatever the source order was, so "x^2_1" and "x_1^2" read the
      // same.
      if (children[2]) out += scriptPart(*children[2], false);
      if (children[1]) out += scriptPart(*children[1], true);
      return out;
    }
    case Kind::group: {
      std::string out;
      for (const auto& c : children) out += c->plainText();
      return out;
    }
  }
  return {};
}

// Returns a fragment without namespace declarations; the document around it must declare the "m"
// and "w" prefixes.
std::string MathNode::omml() const {
  switch (kind) {
    case Kind::text:
      // An empty text writes no run, which leaves an empty element where an operand was missing.
      if (text.empty()) return {};
      return "<m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr><m:t "
             "xml:space=\"preserve\">" +
             xmlEscaped(text) + "</m:t></m:r>";
    case Kind::fraction:
      return "<m:f><m:num>" + children[0]->omml() + "</m:num><m:den>" + children[1]->omml() + "</m:den></m:f>";
    case Kind::root:
      if (children[0])
        return "<m:rad><m:deg>" + children[0]->omml() + "</m:deg><m:e>" + children[1]->omml() + "</m:e></m:rad>";
      return "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e>" + children[1]->omml() +
             "</m:e></m:rad>";
    case Kind::scripts: {
      const std::string e = "<m:e>" + children[0]->omml() + "</m:e>";
      // Office Math puts the subscript before the superscript, while the children hold them the
      // other way round, hence index 2 before 1.
      if (children[1] && children[2])
        return "<m:sSubSup>" + e + "<m:sub>" + children[2]->omml() + "</m:sub><m:sup>" + children[1]->omml() +
               "</m:sup></m:sSubSup>";
      if (children[1]) return "<m:sSup>" + e + "<m:sup>" + children[1]->omml() + "</m:sup></m:sSup>";
      return "<m:sSub>" + e + "<m:sub>" + (children[2] ? children[2]->omml() : std::string()) + "</m:sub></m:sSub>";
    }
    case Kind::group: {
      std::string out;
      for (const auto& c : children) out += c->omml();
      return out;
    }
  }
  return {};
}

// Compares whole trees by value; comparing the shared pointers would only tell whether the nodes
// are the same objects. Two absent children count as equal.
bool MathNode::operator==(const MathNode& other) const {
  if (kind != other.kind || text != other.text || children.size() != other.children.size()) return false;
  for (std::size_t k = 0; k < children.size(); ++k) {
    const auto& a = children[k];
    const auto& b = other.children[k];
    if (!a || !b) {
      if (a || b) return false;
      continue;
    }
    if (!(*a == *b)) return false;
  }
  return true;
}

std::string mathPlainText(std::string_view source) { return MathNode::parse(source).plainText(); }

}  // namespace corvane::office
