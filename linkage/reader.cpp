/*
 * Turns the bytes of a linkage file into a LinkageElement tree. ParseWithinLimits feeds the bytes
 * to a libxml2 push parser in pieces. Its own start and end callbacks count elements, attributes
 * and depth in a Count reached through the context's _private pointer, then pass each element on
 * to libxml2's tree builder. Convert copies the finished document into LinkageElement values,
 * passing names, texts and attribute values through UnescapeText and recording entity references
 * by name instead of expanding them. Failures raise ELinkageRead, limits ELinkageLimit, and
 * Attribute, Child and Descendants search the copied tree.
 */
#include "linkage/reader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>

#include "linkage/xml_writer.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace rendo {

namespace {

// A null pointer, as for a node without content, becomes the empty string.
std::string Utf8(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Recurses once per nesting level, so the depth limit enforced while parsing also bounds this
// recursion.
LinkageElement Convert(xmlNodePtr node) {
  LinkageElement e;
  e.Name = UnescapeText(Utf8(node->name));
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    // The value's text; an entity reference in it is noted and dropped.
    std::string value;
    for (xmlNodePtr v = a->children; v; v = v->next) {
      if (v->type == XML_TEXT_NODE) value += Utf8(v->content);
      else if (v->type == XML_ENTITY_REF_NODE) e.EntityReferences.push_back(Utf8(v->name));
    }
    // The joined value is unescaped once more: a file holding "&amp;lt;" reaches this line as
    // "&lt;" from libxml2 and is stored as "<".
    e.Attributes.emplace_back(UnescapeText(Utf8(a->name)), UnescapeText(value));
  }
  // Only the element's own text and CDATA children are joined, in order, so "a<b/>c" gives the
  // text "ac"; a child element's text stays with that child.
  std::string text;
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) e.Children.push_back(Convert(c));
    else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) text += Utf8(c->content);
    else if (c->type == XML_ENTITY_REF_NODE) e.EntityReferences.push_back(Utf8(c->name));
  }
  e.Text = UnescapeText(text);
  return e;
}

// The limits, counted as the parser hands the elements to the tree builder.
struct Count {
  // elements counts every start seen so far; depth counts the elements open now.
  size_t elements = 0, depth = 0;
  std::string hit;  // the limit reached, with its line
};

// Records which limit was hit and where, then halts the parser; ParseWithinLimits finds the
// message in count.hit after the current piece and throws.
void Stop(xmlParserCtxtPtr ctxt, Count& count, const std::string& what) {
  count.hit = what + " (line " + std::to_string(xmlSAX2GetLineNumber(ctxt)) + "): the file is not read further";
  xmlStopParser(ctxt);
}

// Runs before the tree builder sees the element, so an element over a limit never enters the
// document.
void StartElement(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                  const xmlChar** declared, int attributes, int defaulted, const xmlChar** values) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  Count& count = *static_cast<Count*>(ctxt->_private);
  // Incremented before the comparison, so the 100001st element is the one that stops the read.
  if (++count.elements > kMaxLinkageElements)
    return Stop(ctxt, count, "more than " + std::to_string(kMaxLinkageElements) + " elements");
  if (static_cast<size_t>(attributes) > kMaxLinkageAttributes)
    return Stop(ctxt, count, "an element with more than " + std::to_string(kMaxLinkageAttributes) + " attributes");
  // The root sits at depth 1, so an element that would be the 65th level deep stops the read.
  if (count.depth + 1 > kMaxLinkageDepth)
    return Stop(ctxt, count, "elements nested more than " + std::to_string(kMaxLinkageDepth) + " deep");
  ++count.depth;
  xmlSAX2StartElementNs(ctx, name, prefix, uri, namespaces, declared, attributes, defaulted, values);
}

void EndElement(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  Count& count = *static_cast<Count*>(ctxt->_private);
  // The guard keeps the unsigned depth from wrapping below zero.
  if (count.depth > 0) --count.depth;
  xmlSAX2EndElementNs(ctx, name, prefix, uri);
}

// Frees a document still held by the context before the context itself; ParseWithinLimits clears
// myDoc once it takes the document, so a returned document is not freed here.
struct FreeParser {
  void operator()(xmlParserCtxtPtr ctxt) const {
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
  }
};

// The document of the bytes, read in pieces so that the limits are checked while reading: the
// elements, their attributes and depth as the parser reaches them, and between the pieces the markup
// the parser still waits to complete (a tag, comment or declaration it has not yet read to its end).
xmlDocPtr ParseWithinLimits(const std::string& bytes) {
  xmlSAXHandler sax;
  // Fills in the standard SAX2 handlers first, so every callback other than the two replaced below
  // still builds the tree.
  xmlSAXVersion(&sax, 2);
  sax.startElementNs = StartElement;
  sax.endElementNs = EndElement;
  Count count;
  // Clears the library's global error, so the fallback lookup further down cannot report an error
  // left by an earlier parse.
  xmlResetLastError();
  std::unique_ptr<xmlParserCtxt, FreeParser> ctxt(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr));
  if (!ctxt) throw ELinkageRead("the XML parser could not be started");
  // Must be set before the first piece so the callbacks find the Count, which lives on this stack
  // frame for the whole parse.
  ctxt->_private = &count;
  // No network access; errors and warnings are not printed but stay recorded for the message
  // below.
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  constexpr size_t kPiece = 16 * 1024;
  for (size_t at = 0;;) {
    // For 40000 bytes the pieces are 16384, 16384 and 7232, the third marked last; empty input
    // makes one terminating call with no bytes.
    size_t n = std::min(kPiece, bytes.size() - at);
    bool last = at + n == bytes.size();
    int code = xmlParseChunk(ctxt.get(), bytes.data() + at, static_cast<int>(n), last ? 1 : 0);
    at += n;
    if (!count.hit.empty()) throw ELinkageLimit(count.hit);
    // Bytes the declared encoding cannot read halt the parser without marking the file.
    if (code == XML_ERR_INVALID_ENCODING) ctxt->wellFormed = 0;
    xmlParserInputPtr input = ctxt->input;
    // Bytes the parser holds but has not consumed after a non-final piece are markup it is still
    // waiting to complete, so more than kMaxLinkageMarkup of them means one tag, comment or
    // declaration over the limit.
    if (!last && input && input->cur && input->end && static_cast<size_t>(input->end - input->cur) > kMaxLinkageMarkup) {
      Stop(ctxt.get(), count, "a tag, comment or declaration longer than " + std::to_string(kMaxLinkageMarkup) + " bytes");
      throw ELinkageLimit(count.hit);
    }
    // disableSAX is set once the parser has stopped, so further pieces would not be parsed.
    if (last || ctxt->disableSAX) break;
  }
  if (!ctxt->wellFormed || !ctxt->myDoc) {
    // An encoding error is told to the library, not to the parser.
    const xmlError* error = xmlCtxtGetLastError(ctxt.get());
    // Falls back to the global error, where an encoding error is reported.
    if (!error || error->code == XML_ERR_OK) error = xmlGetLastError();
    throw ELinkageRead(std::string("the file is not well-formed XML") +
                       (error && error->message ? ": " + std::string(error->message) : ""));
  }
  xmlDocPtr doc = ctxt->myDoc;
  // Ownership passes to the caller; clearing myDoc keeps FreeParser from freeing the returned
  // document.
  ctxt->myDoc = nullptr;
  return doc;
}

// Pre-order: each match comes before its own descendants, and e itself is never included.
void Collect(const LinkageElement& e, const std::string& name, std::vector<const LinkageElement*>& out) {
  for (const auto& c : e.Children) {
    if (c.Name == name) out.push_back(&c);
    Collect(c, name, out);
  }
}

}  // namespace

// Linear search; with duplicate names the first in file order wins.
const std::string* LinkageElement::Attribute(const std::string& name) const {
  for (const auto& [n, v] : Attributes)
    if (n == name) return &v;
  return nullptr;
}

const LinkageElement* LinkageElement::Child(const std::string& name) const {
  for (const auto& c : Children)
    if (c.Name == name) return &c;
  return nullptr;
}

std::vector<const LinkageElement*> LinkageElement::Descendants(const std::string& name) const {
  std::vector<const LinkageElement*> out;
  Collect(*this, name, out);
  return out;
}

// An '&' starts a reference only when a ';' follows it; an unknown or malformed reference keeps
// just the '&' and continues after it, so the rest is copied as written. "&#x41;" becomes "A",
// while "&foo;", "&#0;" and "&#x;" (an empty number that parses as 0) stay as written.
std::string UnescapeText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t end = text.find(';', i);
    if (end == std::string::npos) {
      out += text[i++];
      continue;
    }
    std::string entity = text.substr(i + 1, end - i - 1);
    if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else if (entity == "amp") out += '&';
    else if (entity.size() > 1 && entity[0] == '#') {
      bool hex = entity[1] == 'x' || entity[1] == 'X';
      char* stop = nullptr;
      unsigned long cp = std::strtoul(entity.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
      // Rejects trailing characters, zero and code points past the Unicode range.
      if (!stop || *stop != '\0' || cp == 0 || cp > 0x10FFFF) {
        out += text[i++];
        continue;
      }
      AppendUtf8(out, static_cast<char32_t>(cp));
    } else {
      out += text[i++];
      continue;
    }
    i = end + 1;
  }
  return out;
}

LinkageElement ReadLinkage(const std::string& bytes, LinkageProlog* prolog) {
  RegisterCp932XmlEncoding();
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(ParseWithinLimits(bytes), xmlFreeDoc);
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root) throw ELinkageRead("the file has no root element");
  if (prolog) {
    *prolog = LinkageProlog{};
    if (xmlDtdPtr dtd = doc->intSubset) {
      prolog->Doctype = true;
      prolog->DoctypeName = Utf8(dtd->name);
      // Only entity declarations in the internal subset are listed, by name.
      for (xmlNodePtr d = dtd->children; d; d = d->next)
        if (d->type == XML_ENTITY_DECL) prolog->Entities.push_back(Utf8(d->name));
    }
  }
  return Convert(root);
}

LinkageElement ReadLinkageFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const std::exception& e) {
    // Any read failure becomes ELinkageRead naming the path, so callers need catch only that
    // family.
    throw ELinkageRead("cannot read " + path + ": " + e.what());
  }
  return ReadLinkage(bytes);
}

}  // namespace rendo
