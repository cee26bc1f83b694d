// Reads a linkage file back: Shift_JIS (CP932) XML into a plain element tree whose names, texts and
// attribute values have the writer's second escaping undone.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rendo {

class ELinkageRead : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file beyond one of the limits below: not read further. The text names the limit and the line.
class ELinkageLimit : public ELinkageRead {
 public:
  using ELinkageRead::ELinkageRead;
};

// Limits no linkage file comes near (the largest has a few thousand elements, two attributes on an
// element, a depth of about ten, tags of some hundred bytes); they bound the time and memory of
// reading a hostile file. Checked while the file is read.
inline constexpr size_t kMaxLinkageElements = 100000;
inline constexpr size_t kMaxLinkageAttributes = 32;     // on one element
inline constexpr size_t kMaxLinkageDepth = 64;          // elements nested in one another
inline constexpr size_t kMaxLinkageMarkup = 64 * 1024;  // bytes of one tag, comment or declaration
// The largest file read at all.
inline constexpr size_t kLargestLinkageFile = 64 * 1024 * 1024;

struct LinkageElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;  // in file order
  std::string Text;  // the element's own text (its text children joined)
  std::vector<LinkageElement> Children;
  // Entity references in its text or attribute values, by name: dropped, never expanded.
  std::vector<std::string> EntityReferences;

  // The attribute's value, or nullptr when the element has none of that name.
  const std::string* Attribute(const std::string& name) const;
  // The first child of that name, or nullptr.
  const LinkageElement* Child(const std::string& name) const;
  // Every descendant of that name, depth first.
  std::vector<const LinkageElement*> Descendants(const std::string& name) const;
};

// Undoes one level of entity escaping (&lt; &gt; &quot; &apos; &amp; and numeric references).
std::string UnescapeText(const std::string& text);

// What the file declares before its root: a document type and the entities it declares.
struct LinkageProlog {
  bool Doctype = false;
  std::string DoctypeName;
  std::vector<std::string> Entities;
};

// Parses the file's bytes; raises ELinkageRead for anything that is not well-formed XML, ELinkageLimit
// for a file beyond the limits. prolog, when given, receives the document type declaration.
LinkageElement ReadLinkage(const std::string& bytes, LinkageProlog* prolog = nullptr);
LinkageElement ReadLinkageFile(const std::string& path);

}  // namespace rendo
