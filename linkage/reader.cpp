#include "linkage/reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>

#include "linkage/xml_writer.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace rendo {

namespace {

std::string Utf8(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

LinkageElement Convert(xmlNodePtr node) {
  LinkageElement e;
  e.Name = UnescapeText(Utf8(node->name));
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    e.Attributes.emplace_back(UnescapeText(Utf8(a->name)), UnescapeText(Utf8(value)));
    xmlFree(value);
  }
  std::string text;
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) e.Children.push_back(Convert(c));
    else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) text += Utf8(c->content);
  }
  e.Text = UnescapeText(text);
  return e;
}

void Collect(const LinkageElement& e, const std::string& name, std::vector<const LinkageElement*>& out) {
  for (const auto& c : e.Children) {
    if (c.Name == name) out.push_back(&c);
    Collect(c, name, out);
  }
}

}  // namespace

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

LinkageElement ReadLinkage(const std::string& bytes) {
  RegisterCp932XmlEncoding();
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    const xmlError* error = xmlGetLastError();
    throw ELinkageRead(std::string("the file is not well-formed XML") +
                       (error && error->message ? ": " + std::string(error->message) : ""));
  }
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root) {
    xmlFreeDoc(doc);
    throw ELinkageRead("the file has no root element");
  }
  LinkageElement result = Convert(root);
  xmlFreeDoc(doc);
  return result;
}

LinkageElement ReadLinkageFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const std::exception& e) {
    throw ELinkageRead("cannot read " + path + ": " + e.what());
  }
  return ReadLinkage(bytes);
}

}  // namespace rendo
