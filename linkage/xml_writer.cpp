/*
 * Builds an XML document with libxml2 and turns it into bytes in a chosen encoding, with CP932
 * added to the library through iconv. TXmlSaveDoc owns the libxml2 document. CreateRootNode sets
 * its root, and the Add methods hang elements under a given parent or under the root. Every name,
 * text and attribute value goes through EscapeText and then CheckXmlText before libxml2 stores it.
 * SaveToString serialises with EscapeContent as the text escaper, and SaveToFile passes those
 * bytes to WriteFileAtomically. Each constructor calls RegisterCp932XmlEncoding first, so CP932 is
 * known before the encoding check there.
 */
#include "linkage/xml_writer.h"

#include <cerrno>
#include <iconv.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <mutex>
#include <system_error>

#include "platform/error_text.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace rendo {

namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// One iconv conversion for the XML library's encoding callbacks. Returns the bytes written, -2 when a
// character cannot be converted (the library then writes a character reference), -1 on other errors.
int Convert(iconv_t cd, unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  // Resets the descriptor's shift state, because one thread-local descriptor serves every call on
  // its thread and each call converts a fresh chunk.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
  size_t inLeft = static_cast<size_t>(*inlen);
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = static_cast<size_t>(*outlen);
  size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // The counts go back through inlen and outlen even on partial success, so the caller can resume
  // from the first unconverted byte.
  int consumed = static_cast<int>(inPtr - reinterpret_cast<const char*>(in));
  int written = static_cast<int>(outPtr - reinterpret_cast<char*>(out));
  *inlen = consumed;
  *outlen = written;
  if (rc == static_cast<size_t>(-1)) {
    if (errno == EILSEQ) return -2;
    // E2BIG (the output is full) and EINVAL fall through and return the partial count written as
    // success.
    if (errno != E2BIG && errno != EINVAL) return -1;  // EINVAL: an incomplete character waits for more input
  }
  return written;
}

iconv_t Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw EXmlError("iconv cannot convert to " + std::string(to));
  return cd;
}

int Utf8ToCp932(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  // iconv descriptors carry state, so each thread opens its own on its first call and keeps it;
  // Open throws when the system has no such converter.
  thread_local iconv_t cd = Open("CP932", "UTF-8");
  return Convert(cd, out, outlen, in, inlen);
}

int Cp932ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  thread_local iconv_t cd = Open("UTF-8", "CP932");
  return Convert(cd, out, outlen, in, inlen);
}

// Text content escaping on save: &, < and > become entities; a carriage return stays a raw byte so that
// line breaks inside texts reach the file as CR LF. Whole UTF-8 characters only.
int EscapeContent(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  int i = 0, o = 0;
  const int inMax = *inlen, outMax = *outlen;
  while (i < inMax) {
    unsigned char c = in[i];
    // Only these three are replaced; quotes and CR bytes are copied unchanged.
    const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
    if (entity) {
      int n = static_cast<int>(std::char_traits<char>::length(entity));
      if (o + n > outMax) break;
      for (int k = 0; k < n; ++k) out[o++] = static_cast<unsigned char>(entity[k]);
      ++i;
      continue;
    }
    // The length comes from the UTF-8 lead byte: 0xE3 >> 4 is 0xE, so 3 bytes. A sequence cut
    // short by the end of the input is copied as far as it goes.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    if (i + len > inMax) len = inMax - i;
    // A character that does not fit in the output stops the loop before it, so no character is
    // split; inlen reports how far the input went.
    if (o + len > outMax) break;
    for (int k = 0; k < len; ++k) out[o++] = in[i++];
  }
  *inlen = i;
  *outlen = o;
  return o;
}

// "REPORT/DATA/BalanceSheet/Item[Label=現金]": the element names from the root, with the element's
// first attribute where it has one (the statements' items name their account so).
std::string NodePath(xmlNodePtr node) {
  std::string path;
  // Walks up through the parents and puts each step in front of the path, stopping at the first
  // node that is not an element, which is the document node.
  for (xmlNodePtr n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
    std::string step = reinterpret_cast<const char*>(n->name);
    // Only the head of the attribute list is used, and only when it has a text child.
    if (n->properties && n->properties->children && n->properties->children->content)
      step += "[" + std::string(reinterpret_cast<const char*>(n->properties->name)) + "=" +
              reinterpret_cast<const char*>(n->properties->children->content) + "]";
    path = path.empty() ? step : step + "/" + path;
  }
  return path;
}

// The text with its control characters written as \x1B, so that a message can show it.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // A byte below 0x20 or DEL becomes four visible characters, so ESC (0x1B) shows as \x1B.
    if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// "REPORT/DATA の要素名": what is written, and where when known.
std::string Place(const std::string& where, const std::string& what) { return where.empty() ? what : where + " の" + what; }

// Characters XML 1.0 allows in a document; a refusal names where the text was to go (place() is made
// only then) and shows it.
template <class PlaceFn>
void CheckXmlText(const std::string& text, const PlaceFn& place) {
  // UTF-8 validity is checked first, so bytes of 0x80 and above never reach the control-character
  // test.
  if (!IsValidUtf8(text)) throw EXmlError(place() + "が正しいUTF-8ではありません。");
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      char code[16];
      std::snprintf(code, sizeof code, "(U+%04X)", c);
      throw EXmlError(place() + "「" + Visible(text) + "」にXMLで使えない制御文字" + code + "があります。");
    }
}

}  // namespace

void RegisterCp932XmlEncoding() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The handler is registered as SHIFT_JIS, and the aliases send the other spellings to it, so
    // any of them uses the iconv CP932 conversion.
    xmlNewCharEncodingHandler("SHIFT_JIS", Cp932ToUtf8, Utf8ToCp932);
    for (const char* alias : {"SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"})
      xmlAddEncodingAlias("SHIFT_JIS", alias);
  });
}

TXmlSaveDoc::TXmlSaveDoc(const std::string& version, const std::string& standalone, const std::string& encoding)
    : doc_(nullptr), encoding_(encoding) {
  RegisterCp932XmlEncoding();
  // An unknown encoding is refused here instead of at save. The parse check lets UTF-8 spellings
  // through even when no handler is found for them.
  if (!encoding.empty() && xmlFindCharEncodingHandler(encoding.c_str()) == nullptr &&
      xmlParseCharEncoding(encoding.c_str()) != XML_CHAR_ENCODING_UTF8)
    throw EXmlError("未対応の文字コードです: " + encoding);
  doc_ = xmlNewDoc(X(version));
  if (!doc_) throw EXmlError("XML文書を作成できません。");
  // An empty value leaves the library's default. Any value other than "yes" (ASCII case ignored)
  // is written as "no".
  if (!standalone.empty()) doc_->standalone = SameTextAscii(standalone, "yes") ? 1 : 0;
}

TXmlSaveDoc::~TXmlSaveDoc() { xmlFreeDoc(doc_); }

std::string TXmlSaveDoc::EscapeText(const std::string& text) {
  // & is replaced first so that the entities made by the later replacements are not escaped again.
  std::string s = ReplaceAll(text, "&", "&amp;");
  s = ReplaceAll(std::move(s), "<", "&lt;");
  s = ReplaceAll(std::move(s), ">", "&gt;");
  s = ReplaceAll(std::move(s), "\"", "&quot;");
  return ReplaceAll(std::move(s), "'", "&apos;");
}

XmlNode TXmlSaveDoc::Root() const { return XmlNode(xmlDocGetRootElement(doc_)); }

XmlNode TXmlSaveDoc::CreateRootNode(const std::string& name, const std::string& ns) {
  std::string escaped = EscapeText(name);
  // The name is validated after escaping, so a name that held any of the five escaped characters
  // now contains & and fails xmlValidateName.
  CheckXmlText(escaped, [] { return std::string("要素名"); });
  if (xmlValidateName(X(escaped), 0) != 0) throw EXmlError("要素名が正しくありません: " + escaped);
  xmlNodePtr root = xmlNewDocNode(doc_, nullptr, X(escaped), nullptr);
  if (!ns.empty()) {
    std::string escapedNs = EscapeText(ns);
    CheckXmlText(escapedNs, [&] { return Place(escaped, "名前空間"); });
    // The serialiser writes a namespace name as it stands, so its own escaping is done here.
    std::string href = ReplaceAll(escapedNs, "&", "&amp;");
    href = ReplaceAll(std::move(href), "<", "&lt;");
    href = ReplaceAll(std::move(href), "\"", "&quot;");
    xmlSetNs(root, xmlNewNs(root, X(href), nullptr));
  }
  // An existing root is detached and freed here, so XmlNode handles into the old tree must not be
  // used afterwards.
  xmlNodePtr old = xmlDocSetRootElement(doc_, root);
  if (old) xmlFreeNode(old);
  return XmlNode(root);
}

xmlNodePtr TXmlSaveDoc::NewElement(XmlNode parent, const std::string& name, bool parentRequired) {
  xmlNodePtr target = parent.Get();
  // With no parent, AddNode and AddNodeAttrs fall back to the root, while the text variants pass
  // parentRequired and throw.
  if (!target) {
    if (parentRequired) throw EXmlError("親要素が指定されていません: " + name);
    target = xmlDocGetRootElement(doc_);
    if (!target) throw EXmlError("ルート要素がありません: " + name);
  }
  std::string escaped = EscapeText(name);
  // The lambda runs only on refusal, so NodePath is walked only when there is an error to report.
  CheckXmlText(escaped, [&] { return Place(NodePath(target), "要素名"); });
  if (xmlValidateName(X(escaped), 0) != 0) throw EXmlError("要素名が正しくありません: " + escaped);
  xmlNodePtr node = xmlNewDocNode(doc_, nullptr, X(escaped), nullptr);
  xmlAddChild(target, node);
  return node;
}

void TXmlSaveDoc::SetText(xmlNodePtr node, const std::string& text) {
  std::string escaped = EscapeText(text);
  CheckXmlText(escaped, [&] { return Place(NodePath(node), "テキスト"); });
  // Empty text adds no text child, so the element is written empty.
  if (!escaped.empty()) xmlNodeAddContent(node, X(escaped));
}

void TXmlSaveDoc::SetAttribute(xmlNodePtr node, const std::string& name, const std::string& value) {
  // An empty name sets nothing, which is what AddNode's default arguments rely on.
  if (name.empty()) return;
  std::string escapedName = EscapeText(name), escapedValue = EscapeText(value);
  CheckXmlText(escapedName, [&] { return Place(NodePath(node), "属性名"); });
  CheckXmlText(escapedValue, [&] { return Place(NodePath(node), "属性 " + escapedName + " の値"); });
  if (xmlValidateName(X(escapedName), 0) != 0) throw EXmlError("属性名が正しくありません: " + escapedName);
  // xmlSetProp replaces an attribute of the same name already on the node.
  xmlSetProp(node, X(escapedName), X(escapedValue));
}

XmlNode TXmlSaveDoc::AddNode(XmlNode parent, const std::string& name, const std::string& attrValue,
                             const std::string& attrName) {
  xmlNodePtr node = NewElement(parent, name, false);
  SetAttribute(node, attrName, attrValue);
  return XmlNode(node);
}

void TXmlSaveDoc::AddTextNode(XmlNode parent, const std::string& name, const std::string& attrValue,
                              const std::string& attrName, const std::string& text) {
  xmlNodePtr node = NewElement(parent, name, true);
  // The text is set before the attribute, so a text refusal's path shows this element without its
  // attribute.
  SetText(node, text);
  SetAttribute(node, attrName, attrValue);
}

XmlNode TXmlSaveDoc::AddNodeAttrs(XmlNode parent, const std::string& name, const TXmlNodeAttrs& attrs) {
  xmlNodePtr node = NewElement(parent, name, false);
  for (const auto& a : attrs) SetAttribute(node, a.Name, a.Value);
  return XmlNode(node);
}

void TXmlSaveDoc::AddTextNodeAttrs(XmlNode parent, const std::string& name, const std::string& text,
                                   const TXmlNodeAttrs& attrs) {
  xmlNodePtr node = NewElement(parent, name, true);
  SetText(node, text);
  for (const auto& a : attrs) SetAttribute(node, a.Name, a.Value);
}

std::string TXmlSaveDoc::SaveToString() const {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) throw EXmlError("XML文書を書き出せません。");
  // An empty encoding_ passes no encoding to the library, which then writes its default.
  xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer, encoding_.empty() ? nullptr : encoding_.c_str(), 0);
  if (!ctxt) {
    xmlBufferFree(buffer);
    throw EXmlError("XML文書を書き出せません(文字コード " + encoding_ + ")。");
  }
  // Set before xmlSaveDoc, so every text node goes through EscapeContent instead of the library's
  // own escaping.
  xmlSaveSetEscape(ctxt, EscapeContent);
  long rc = xmlSaveDoc(ctxt, doc_);
  // The context is closed before the buffer is read so that everything is flushed into it; both
  // results are checked only after the buffer is freed, so nothing leaks on failure.
  int closed = xmlSaveClose(ctxt);
  std::string bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  if (rc < 0 || closed < 0) throw EXmlError("XML文書を書き出せません。");
  return bytes;
}

void TXmlSaveDoc::SaveToFile(const std::string& path) const {
  std::string bytes = SaveToString();
  try {
    // A system_error becomes an EXmlError naming the path with the error's text; other exceptions
    // pass through as they are.
    WriteFileAtomically(path, bytes);
  } catch (const std::system_error& e) {
    throw EXmlError("ファイル " + path + " を保存できません: " + FileErrorText(e.code()));
  }
}

}  // namespace rendo
