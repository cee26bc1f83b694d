// The writer of the linkage file: builds the element tree top-down and saves it once.
// Every name and text is entity-escaped here before the document holds it, and the XML serialiser
// escapes again on save, so the receiving product reads doubly escaped text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace rendo {

class EXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TXmlNodeAttr {
  std::string Name;
  std::string Value;
};
using TXmlNodeAttrs = std::vector<TXmlNodeAttr>;

// An element of the writer's document; valid while the writer lives.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(_xmlNode* node) : node_(node) {}
  _xmlNode* Get() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }

 private:
  _xmlNode* node_ = nullptr;
};

class TXmlSaveDoc {
 public:
  // standalone is written only when not empty ("yes" or "no").
  TXmlSaveDoc(const std::string& version, const std::string& standalone, const std::string& encoding);
  ~TXmlSaveDoc();
  TXmlSaveDoc(const TXmlSaveDoc&) = delete;
  TXmlSaveDoc& operator=(const TXmlSaveDoc&) = delete;

  // The five-entity escaping applied to every name, text and attribute before the document sees it.
  static std::string EscapeText(const std::string& text);

  XmlNode CreateRootNode(const std::string& name, const std::string& ns);
  // parent none → the root element. The attribute is set only when its name is not empty.
  XmlNode AddNode(XmlNode parent, const std::string& name, const std::string& attrValue = "",
                  const std::string& attrName = "");
  void AddTextNode(XmlNode parent, const std::string& name, const std::string& attrValue, const std::string& attrName,
                   const std::string& text);
  XmlNode AddNodeAttrs(XmlNode parent, const std::string& name, const TXmlNodeAttrs& attrs);
  void AddTextNodeAttrs(XmlNode parent, const std::string& name, const std::string& text, const TXmlNodeAttrs& attrs);

  // The file's bytes in the declared encoding.
  std::string SaveToString() const;
  // Writes a temporary file beside the target and renames it over the target: a failed save leaves an
  // existing file as it was. Raises EXmlError.
  void SaveToFile(const std::string& path) const;

  XmlNode Root() const;

 private:
  _xmlNode* NewElement(XmlNode parent, const std::string& name, bool parentRequired);
  void SetText(_xmlNode* node, const std::string& text);
  void SetAttribute(_xmlNode* node, const std::string& name, const std::string& value);

  _xmlDoc* doc_;
  std::string encoding_;
};

// Registers the CP932 ("Shift_JIS") encoding with the XML library for writing and reading. Idempotent.
void RegisterCp932XmlEncoding();

}  // namespace rendo
