// Reads a linkage file back: Shift_JIS (CP932) XML into a plain element tree whose names, texts and
// attribute values have the writer's second escaping undone.
#pragma once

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

struct LinkageElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;  // in file order
  std::string Text;  // the element's own text (its text children joined)
  std::vector<LinkageElement> Children;

  // The attribute's value, or nullptr when the element has none of that name.
  const std::string* Attribute(const std::string& name) const;
  // The first child of that name, or nullptr.
  const LinkageElement* Child(const std::string& name) const;
  // Every descendant of that name, depth first.
  std::vector<const LinkageElement*> Descendants(const std::string& name) const;
};

// Undoes one level of entity escaping (&lt; &gt; &quot; &apos; &amp; and numeric references).
std::string UnescapeText(const std::string& text);

// Parses the file's bytes; raises ELinkageRead for anything that is not well-formed XML.
LinkageElement ReadLinkage(const std::string& bytes);
LinkageElement ReadLinkageFile(const std::string& path);

}  // namespace rendo
