/*
 * Decides whether UTF-8 text is well-formed XML that also follows the namespace rules, in a single
 * forward pass of a byte cursor. xml_problem runs a Checker and turns the Malformed it throws into
 * a message giving the byte offset where checking stopped. Checker::run handles what lies outside
 * the root (an optional declaration, comments, instructions, whitespace) and hands the one root to
 * element, which walks all nested content in a loop over a stack of open elements. Each start
 * tag's attributes are collected, checked for duplicates, and its namespace declarations are
 * pushed as bindings indexed per prefix, then popped when the element closes. Because a document
 * type declaration is refused, the five predefined entities are the only ones a reference may
 * name.
 */
#include "platform/xml_check.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xml_name.hpp"

namespace velmora::xlsx {

namespace {

// The two reserved namespace names, compared against declared values only after their references
// are decoded.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Thrown by fail; at is the cursor offset when checking stopped.
struct Malformed {
  std::string what;
  std::size_t at;
};

// The four whitespace bytes XML allows between markup.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters XML 1.0 allows in a document: most C0 controls, the surrogates, and U+FFFE and
// U+FFFF are excluded.
bool is_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The colon counts as a name character, so a prefixed name is read as one name and split later by
// qualified_name.
bool is_name_start(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) {
  return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// s_ is never copied; every view handed out, including the prefix keys of in_force_, points into
// it.
class Checker {
 public:
  explicit Checker(std::string_view xml) : s_(xml) {}

  void run() {
    // A UTF-8 mark is skipped, and reported offsets still count its three bytes.
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    // Only "<?xml" followed by whitespace is the declaration; "<?xml?>" or a declaration after
    // leading whitespace reaches instruction instead and is refused there as out of place.
    if (s_.substr(i_).starts_with("<?xml") && i_ + 5 < s_.size() && is_space(s_[i_ + 5]))
      declaration();
    bool root_seen = false;
    for (;;) {
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
      if (i_ == s_.size()) break;
      // Only markup and whitespace may stand outside the root.
      if (s_[i_] != '<')
        fail(root_seen ? "text after the root element" : "text before the root element");
      const std::string_view rest = s_.substr(i_);
      if (rest.starts_with("<!--")) {
        comment();
      } else if (rest.starts_with("<?")) {
        instruction();
      } else if (rest.starts_with("<!DOCTYPE")) {
        // Refusing any document type declaration means no entity beyond the predefined ones can
        // exist.
        fail("a document type declaration is not allowed");
      } else if (rest.starts_with("<!") || rest.starts_with("</")) {
        fail("markup out of place");
      } else if (root_seen) {
        fail("a second root element");
      } else {
        root_seen = true;
        element();
      }
    }
    if (!root_seen) fail("no root element");
  }

 private:
  // The offset reported is i_ at the call, so callers move i_ first when the fault lies earlier.
  [[noreturn]] void fail(const std::string& what) const { throw Malformed{what, i_}; }

  // One character of any kind at i_, past it; refuses bytes that are not UTF-8 and characters
  // XML cannot carry.
  char32_t next_char() {
    const auto b = static_cast<unsigned char>(s_[i_]);
    char32_t c = b;
    std::size_t length = 1;
    // The lead byte fixes the length; 80 to C1 and F5 and above are refused at once, and starting
    // the two-byte range at C2 rules out overlong two-byte forms.
    if (b >= 0x80) {
      if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07;
      } else {
        fail("a byte that is not UTF-8");
      }
      // A sequence cut off by the end of the text is refused.
      if (i_ + length > s_.size()) fail("a byte that is not UTF-8");
      for (std::size_t k = 1; k < length; ++k) {
        const auto t = static_cast<unsigned char>(s_[i_ + k]);
        if ((t & 0xC0) != 0x80) fail("a byte that is not UTF-8");
        // Each continuation byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        c = (c << 6) | (t & 0x3F);
      }
      // Overlong forms, surrogates and code points past U+10FFFF.
      if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
          (c >= 0xD800 && c <= 0xDFFF))
        fail("a byte that is not UTF-8");
    }
    // This also catches single bytes such as 0x01, which are valid UTF-8 but not XML characters.
    if (!is_char(c)) fail("a character XML does not allow");
    // The cursor moves only after every check, so a failure points at the lead byte.
    i_ += length;
    return c;
  }

  // Past plain characters up to `stop` (not included), each checked.
  void chars_until(std::string_view stop, const char* what) {
    // The end is found before any character is checked, so an unclosed construct is reported as
    // unclosed.
    const auto end = s_.find(stop, i_);
    if (end == std::string_view::npos) fail(std::string(what) + " is not closed");
    while (i_ < end) next_char();
  }

  void declaration() {
    const auto end = s_.find("?>", i_);
    if (end == std::string_view::npos) fail("the XML declaration is not closed");
    // Only the word "version" is looked for; the pseudo-attribute values are not parsed.
    if (s_.substr(i_, end - i_).find("version") == std::string_view::npos)
      fail("the XML declaration has no version");
    chars_until("?>", "the XML declaration");
    i_ += 2;
  }

  void comment() {
    i_ += 4;
    // The first "--" after the opening must be the close, so "<!-- a -- b -->" is refused at the
    // first pair.
    const auto dashes = s_.find("--", i_);
    if (dashes == std::string_view::npos) fail("a comment is not closed");
    if (dashes + 2 >= s_.size() || s_[dashes + 2] != '>') {
      // The cursor is moved to the dashes so the offset points at them.
      i_ = dashes;
      fail("\"--\" inside a comment");
    }
    while (i_ < dashes) next_char();
    i_ = dashes + 3;
  }

  void instruction() {
    i_ += 2;
    // A target of "xml" in any case is refused, since the declaration is only allowed at the very
    // start.
    const std::string_view target = name();
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l')
      fail("an XML declaration out of place");
    if (s_.substr(i_).starts_with("?>")) {
      i_ += 2;
      return;
    }
    // Content after the target must be separated from it by whitespace.
    if (i_ >= s_.size() || !is_space(s_[i_])) fail("a processing instruction is malformed");
    chars_until("?>", "a processing instruction");
    i_ += 2;
  }

  std::string_view name() {
    const auto start = i_;
    if (i_ >= s_.size()) fail("a name is missing");
    // The first character must be a name start; the cursor is rewound so the offset points at it.
    if (!is_name_start(next_char())) {
      i_ = start;
      fail("a name is missing");
    }
    while (i_ < s_.size()) {
      const auto at = i_;
      const auto b = static_cast<unsigned char>(s_[i_]);
      // An ASCII byte that is not a name character ends the name without being consumed; anything
      // else is decoded and rewound if it is not a name character.
      if (b < 0x80 && !is_name_char(b)) break;
      if (!is_name_char(next_char())) {
        i_ = at;
        break;
      }
    }
    return s_.substr(start, i_ - start);
  }

  // A name of the namespace rules: no colon, or one between two parts.
  std::string_view qualified_name() {
    const auto start = i_;
    const std::string_view n = name();
    const auto colon = n.find(':');
    // A colon may stand only once and inside the name: "a:b:c", ":a" and "a:" are all refused.
    if (colon != std::string_view::npos &&
        (colon == 0 || colon + 1 == n.size() || n.find(':', colon + 1) != std::string_view::npos)) {
      i_ = start;
      fail("the name \"" + std::string(n) + "\" is not a qualified name");
    }
    return n;
  }

  // At '&': past one reference, which must be a character XML allows or a predefined entity.
  void reference() {
    const auto start = i_;
    ++i_;
    if (i_ < s_.size() && s_[i_] == '#') {
      ++i_;
      // Only a lowercase 'x' marks a hexadecimal reference.
      const bool hex = i_ < s_.size() && s_[i_] == 'x';
      if (hex) ++i_;
      std::uint32_t value = 0;
      const auto digits = i_;
      for (; i_ < s_.size() && s_[i_] != ';'; ++i_) {
        const char c = s_[i_];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        // The value is clamped at 0x110000, which is_char refuses, so a long run of digits such as
        // "&#99999999999;" cannot wrap around to a character that is allowed.
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d),
                                        0x110000);
      }
      // Refused when there are no digits, the text ends, or a non-digit comes before ';'.
      if (i_ == digits || i_ >= s_.size() || s_[i_] != ';') {
        i_ = start;
        fail("a malformed character reference");
      }
      if (!is_char(value)) {
        i_ = start;
        fail("a character reference to a character XML does not allow");
      }
      ++i_;
      return;
    }
    const std::string_view entity = name();
    if (i_ >= s_.size() || s_[i_] != ';') {
      i_ = start;
      fail("a malformed entity reference");
    }
    ++i_;
    // Only the five predefined entities exist, because a document type declaration never passes.
    if (entity != "amp" && entity != "lt" && entity != "gt" && entity != "quot" &&
        entity != "apos") {
      i_ = start;
      fail("the entity &" + std::string(entity) + "; is not declared");
    }
  }

  // An attribute value's text with its references replaced (only names bound to namespaces
  // are read this way, so a value is short).
  static std::string decoded(std::string_view raw) {
    std::string out;
    for (std::size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] != '&') {
        out.push_back(raw[k]);
        continue;
      }
      // Every value reaching here was accepted by reference, so each '&' has its ';' and either
      // names a predefined entity or holds valid digits.
      const auto semi = raw.find(';', k);
      const std::string_view ref = raw.substr(k + 1, semi - k - 1);
      k = semi;
      if (ref == "amp")
        out += '&';
      else if (ref == "lt")
        out += '<';
      else if (ref == "gt")
        out += '>';
      else if (ref == "quot")
        out += '"';
      else if (ref == "apos")
        out += '\'';
      else {
        // After "#", an 'x' marks hexadecimal digits.
        const bool hex = ref.size() > 1 && ref[1] == 'x';
        const std::uint32_t c = static_cast<std::uint32_t>(
            std::stoul(std::string(ref.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
        // Encoded as UTF-8.
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0x800) {
          // Two bytes below 0x800: 0xE9 gives C3 A9.
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          out += static_cast<char>(0xE0 | (c >> 12));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (c >> 18));
          out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
    }
    return out;
  }

  // at is the offset of the attribute's name, so later checks can point their errors there.
  struct Attribute {
    std::string_view name;
    std::string_view value;  // as written, between the quotes
    std::size_t at;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Bindings form a stack in declaration order, and shadowed links a redeclared prefix to the
  // binding it hides.
  struct Binding {
    std::string_view prefix;
    std::string uri;
    std::size_t shadowed;  // the binding of the same prefix it hides, or kNone
  };
  struct Open {
    std::string_view name;
    // Closing the element cuts bindings_ back to this count, dropping exactly its own
    // declarations.
    std::size_t bindings;  // bindings in force before it
  };

  // The binding in force for a prefix, looked up in the prefix's own stack, so that a part
  // declaring many prefixes costs no more per name than one declaring a few.
  const std::string* namespace_of(std::string_view prefix) const {
    const auto found = in_force_.find(prefix);
    return found == in_force_.end() ? nullptr : &bindings_[found->second].uri;
  }

  void bind(std::string_view prefix, std::string uri) {
    // A first binding of a prefix records kNone; a later one records the index it hides. For
    // example, an outer x at index 0 and an inner x at index 1 give the inner binding shadowed 0.
    const auto [at, fresh] = in_force_.try_emplace(prefix, bindings_.size());
    const std::size_t shadowed = fresh ? kNone : at->second;
    at->second = bindings_.size();
    bindings_.push_back({prefix, std::move(uri), shadowed});
  }

  // At '<' of a start tag: the tag read and checked; true for an empty element.
  bool start_tag() {
    ++i_;
    const std::string_view element = qualified_name();
    // attributes_ is reused for each tag and holds only the current tag's attributes.
    attributes_.clear();
    const bool empty = attributes();
    check_names_unique();
    // The element is pushed before its declarations are bound, so its recorded count excludes its
    // own bindings.
    open_.push_back({element, bindings_.size()});
    declare_namespaces();
    // The checks below move i_ to attribute offsets for their messages, so the end of the tag is
    // restored afterwards.
    const auto end_of_tag = i_;
    check_prefixes_bound(element);
    i_ = end_of_tag;
    // An empty element is closed at once, undoing the bindings it just declared.
    if (empty) close_element();
    return empty;
  }

  // Past the attributes of a start tag and its end; true for an empty element ("/>").
  bool attributes() {
    for (;;) {
      const auto before = i_;
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
      if (i_ >= s_.size()) fail("a start tag is not closed");
      if (s_[i_] == '>') {
        ++i_;
        return false;
      }
      if (s_[i_] == '/') {
        ++i_;
        if (i_ >= s_.size() || s_[i_] != '>') fail("'>' is missing");
        ++i_;
        return true;
      }
      // No whitespace was skipped since the previous attribute, as in <a b="1"c="2">.
      if (i_ == before) fail("an attribute must follow a space");
      const auto at = i_;
      const std::string_view attribute = qualified_name();
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
      if (i_ >= s_.size() || s_[i_] != '=') fail("'=' is missing");
      ++i_;
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
      attributes_.push_back({attribute, attribute_value(), at});
    }
  }

  // At the quote of an attribute value: past its closing quote; the text between them.
  std::string_view attribute_value() {
    if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
      fail("an attribute value is not quoted");
    const char quote = s_[i_++];
    const auto value_start = i_;
    for (;;) {
      if (i_ >= s_.size()) fail("an attribute value is not closed");
      const char c = s_[i_];
      if (c == quote) break;
      // A raw '<' is not allowed in a value even though the quotes would delimit it.
      if (c == '<') fail("'<' inside an attribute value");
      if (c == '&') {
        reference();
      } else if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) {
        ++i_;
      } else {
        next_char();
      }
    }
    const std::string_view value = s_.substr(value_start, i_ - value_start);
    ++i_;
    return value;
  }

  // The same attribute name twice, as written.
  void check_names_unique() const {
    // Sorting copies of the names puts equal ones side by side, so one adjacent_find finds a
    // repeat.
    std::vector<std::string_view> names;
    names.reserve(attributes_.size());
    for (const auto& a : attributes_) names.push_back(a.name);
    std::sort(names.begin(), names.end());
    if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
      fail("the attribute " + std::string(*twice) + " appears twice");
  }

  // The namespaces the element's attributes declare, bound for it and its content.
  void declare_namespaces() {
    for (const auto& a : attributes_) {
      const std::string_view prefix = name_prefix(a.name);
      // The default namespace may be set to any name but the reserved ones; an empty value sets it
      // to the empty name.
      if (a.name == "xmlns") {
        std::string uri = decoded(a.value);
        if (uri == kXmlNamespace || uri == kXmlnsNamespace) {
          i_ = a.at;
          fail("a reserved namespace as the default");
        }
        bind("", std::move(uri));
      } else if (prefix == "xmlns") {
        const std::string_view bound = local_name(a.name);
        std::string uri = decoded(a.value);
        // The cursor points at the declaring attribute for any message below.
        i_ = a.at;
        if (bound == "xmlns") fail("the prefix xmlns is declared");
        if (uri.empty()) fail("the prefix " + std::string(bound) + " is bound to no namespace");
        // The prefix xml may only be bound to the xml namespace and that namespace only to xml,
        // while the xmlns namespace may not be bound at all.
        if ((bound == "xml") != (uri == kXmlNamespace) || uri == kXmlnsNamespace)
          fail("the prefix " + std::string(bound) + " is bound to a reserved namespace");
        bind(bound, std::move(uri));
      }
    }
  }

  std::string_view bound_namespace(std::string_view prefix) const {
    // The xml prefix is bound without any declaration.
    if (prefix == "xml") return kXmlNamespace;
    const std::string* uri = namespace_of(prefix);
    // An empty namespace name counts as unbound.
    if (uri == nullptr || uri->empty()) fail("the prefix " + std::string(prefix) + " is not bound");
    return *uri;
  }

  // Every prefix of the element and its attributes bound, and no attribute twice once
  // prefixes are read as their namespaces.
  void check_prefixes_bound(std::string_view element) {
    const std::string_view element_prefix = name_prefix(element);
    if (!element_prefix.empty()) {
      if (element_prefix == "xmlns") fail("an element of the prefix xmlns");
      bound_namespace(element_prefix);
    }
    // Held as views of the bindings, never copied: a long namespace name is read once however
    // often it is used.
    std::vector<std::pair<std::string_view, std::string_view>> expanded;
    for (const auto& a : attributes_) {
      const std::string_view prefix = name_prefix(a.name);
      // Unprefixed attributes belong to no namespace and were already compared by name; xmlns
      // declarations are not attributes here.
      if (prefix.empty() || prefix == "xmlns") continue;
      i_ = a.at;
      expanded.emplace_back(bound_namespace(prefix), local_name(a.name));
    }
    // Prefixes that differ but share a namespace make a repeat: a:x and b:x, with a and b bound to
    // the same name, compare equal.
    std::sort(expanded.begin(), expanded.end());
    if (const auto twice = std::adjacent_find(expanded.begin(), expanded.end());
        twice != expanded.end())
      fail("the attribute {" + std::string(twice->first) + "}" + std::string(twice->second) +
           " appears twice");
  }

  void close_element() {
    const std::size_t kept = open_.back().bindings;
    // Bindings are undone newest first, so a prefix redeclared twice inside the element falls back
    // step by step to its outer binding.
    for (std::size_t k = bindings_.size(); k-- > kept;) {
      const Binding& b = bindings_[k];
      if (b.shadowed == kNone)
        in_force_.erase(b.prefix);
      else
        in_force_[b.prefix] = b.shadowed;
    }
    bindings_.resize(kept);
    open_.pop_back();
  }

  // At '<' of the root element: past its end tag.
  void element() {
    // An empty root needs no further content.
    if (start_tag()) return;
    // Nested content is walked in this loop rather than by recursion, so nesting depth costs no
    // stack frames.
    while (!open_.empty()) {
      if (i_ >= s_.size()) fail("the element " + std::string(open_.back().name) + " is not closed");
      const auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '<') {
        const std::string_view rest = s_.substr(i_);
        if (rest.starts_with("</")) {
          i_ += 2;
          // The end tag is compared as written, so the prefix has to match as well as the local
          // name.
          const std::string_view closing = name();
          while (i_ < s_.size() && is_space(s_[i_])) ++i_;
          if (i_ >= s_.size() || s_[i_] != '>') fail("'>' is missing");
          if (closing != open_.back().name)
            fail("</" + std::string(closing) + "> closes <" + std::string(open_.back().name) + ">");
          ++i_;
          close_element();
        } else if (rest.starts_with("<!--")) {
          comment();
        } else if (rest.starts_with("<![CDATA[")) {
          // The content of a CDATA section is checked only as characters, up to its first "]]>".
          i_ += 9;
          chars_until("]]>", "a CDATA section");
          i_ += 3;
        } else if (rest.starts_with("<?")) {
          instruction();
        } else if (rest.starts_with("<!")) {
          fail("markup out of place");
        } else {
          // A nested start tag pushes onto open_, and the loop carries on inside it.
          start_tag();
        }
      } else if (b == '&') {
        reference();
      } else if (b == ']' && s_.substr(i_).starts_with("]]>")) {
        fail("\"]]>\" in text");
      } else if ((b >= 0x20 && b < 0x80) || b == '\n' || b == '\t' || b == '\r') {
        ++i_;
      } else {
        next_char();
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Attribute> attributes_;
  std::vector<Binding> bindings_;
  // The value is an index into bindings_, which close_element restores from Binding::shadowed.
  std::unordered_map<std::string_view, std::size_t> in_force_;  // prefix -> its binding
  std::vector<Open> open_;
};

}  // namespace

std::optional<std::string> xml_problem(std::string_view xml) {
  try {
    Checker(xml).run();
    return std::nullopt;
  } catch (const Malformed& m) {
    // The offset is the cursor position at the failure, counted in bytes from the start of the
    // text, including any UTF-8 mark.
    return m.what + " (byte " + std::to_string(m.at) + ")";
  }
}

}  // namespace velmora::xlsx
