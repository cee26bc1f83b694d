/*
 * Tests TXmlSaveDoc by building documents through CreateRootNode, AddNode, AddTextNode and the
 * attribute-list forms, then comparing the exact bytes of SaveToString or SaveToFile. Text,
 * attribute values and the namespace come out escaped twice, so a libxml2 parse followed by
 * DecodeTwice gives back the caller's string. Parsed registers the CP932 encoding before each read
 * so the Shift_JIS declaration can be decoded. The save-to-file test runs in a forked child with a
 * file size limit and checks that the old file survives a failed write.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "linkage/xml_writer.h"
#include "platform/cp932.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Every save starts with this declaration; a standalone attribute appears only when one is given
// to the constructor.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

// The file as the receiving product reads it: parsed as XML, then the five entities decoded once more.
std::string DecodeTwice(const std::string& once) {
  std::string s = once;
  // "&amp;" must be decoded last. For an original text "&lt;", the file holds "&amp;amp;lt;", the
  // parser gives "&amp;lt;" and this order yields "&lt;". Decoding "&amp;" first would turn that
  // into "<".
  for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
      s.replace(pos, std::strlen(from), to);
      // Skipping past the inserted text keeps it from being matched again, so each entity is
      // decoded exactly once: "&amp;amp;" becomes "&amp;", not "&".
      pos += std::strlen(to);
    }
  }
  return s;
}

// Holds one parsed libxml2 document and frees it on destruction. doc is null when the bytes do not
// parse, which the tests assert before using it.
struct Parsed {
  xmlDocPtr doc;
  explicit Parsed(const std::string& bytes) {
    // Must run before xmlReadMemory so the "Shift_JIS" declaration maps to the CP932 table; the
    // WIDE characters round-trip only through it.
    RegisterCp932XmlEncoding();
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
  }
  ~Parsed() { xmlFreeDoc(doc); }
  xmlNodePtr Root() const { return xmlDocGetRootElement(doc); }
  // Returns the node's text content, or an empty string when libxml2 returns null.
  static std::string Text(xmlNodePtr n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
  }
  static std::string Attr(xmlNodePtr n, const char* name) {
    xmlChar* c = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
  }
};

TEST(XmlSaveDoc, EscapesTwiceAndWritesCp932BytesThatAReaderDecodes) {
  TempDir dir;
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  XmlNode root = doc.CreateRootNode("REPORT", "");
  doc.AddTextNode(root, "NAME", "", "", "R&D<株>");
  doc.AddTextNode(root, "WIDE", "", "", "～－￥①㈱");
  doc.AddTextNode(root, "QUOTE", "", "", "\"a'");
  doc.AddTextNode(root, "EMOJI", "", "", "x😀y");
  doc.SaveToFile(dir / "out.xml");
  std::string bytes = ReadBytes(dir / "out.xml");

  // Each special character is escaped twice ("&" becomes "&amp;amp;"), wide characters are written
  // as CP932 bytes, and the emoji, which CP932 cannot hold, becomes a numeric character reference.
  EXPECT_EQ(bytes, kDecl + "<REPORT><NAME>R&amp;amp;D&amp;lt;" + ToCp932("株") + "&amp;gt;</NAME>" +
                       "<WIDE>\x81\x60\x81\x7C\x81\x8F\x87\x40\x87\x8A</WIDE>" +
                       "<QUOTE>&amp;quot;a&amp;apos;</QUOTE><EMOJI>x&#128512;y</EMOJI></REPORT>\n");

  Parsed parsed(bytes);
  ASSERT_NE(parsed.doc, nullptr);
  // The root's children come in insertion order: NAME, WIDE, QUOTE, EMOJI.
  xmlNodePtr name = parsed.Root()->children;
  // One parse removes only one level of escaping.
  EXPECT_EQ(Parsed::Text(name), "R&amp;D&lt;株&gt;");
  EXPECT_EQ(DecodeTwice(Parsed::Text(name)), "R&D<株>");
  EXPECT_EQ(Parsed::Text(name->next), "～－￥①㈱");
  EXPECT_EQ(DecodeTwice(Parsed::Text(name->next->next)), "\"a'");
  // The character reference is resolved fully by the parser, so the emoji needs no second decode.
  EXPECT_EQ(Parsed::Text(name->next->next->next), "x😀y");
}

TEST(XmlSaveDoc, TreeConventions) {
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  XmlNode root = doc.CreateRootNode("REPORT", "");
  // A default XmlNode as parent means the root.
  XmlNode a = doc.AddNode(XmlNode(), "A");
  // Empty text gives a self-closing element, and "\r\n" is written through unchanged.
  doc.AddTextNode(a, "EMPTY", "", "", "");
  doc.AddTextNode(a, "LINE", "", "", "one\r\ntwo");
  doc.AddNode(XmlNode(), "B", "v&1", "id");  // no parent: appended to the root after A
  doc.AddNode(root, "C", "ignored", "");     // no attribute name: no attribute
  EXPECT_EQ(doc.SaveToString(), kDecl +
                                    "<REPORT><A><EMPTY/><LINE>one\r\ntwo</LINE></A>"
                                    "<B id=\"v&amp;amp;1\"/><C/></REPORT>\n");
}

TEST(XmlSaveDoc, AttributeListsAreEscapedWithoutChangingTheCallersList) {
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  XmlNode root = doc.CreateRootNode("R", "");
  // An entry with an empty name is dropped, like an attribute with no name.
  TXmlNodeAttrs attrs{{"k", "a<b"}, {"", "skipped"}, {"n", "\"q\""}};
  doc.AddNodeAttrs(root, "X", attrs);
  doc.AddTextNodeAttrs(root, "Y", "t", attrs);  // the same list again: escaped once, not twice
  EXPECT_EQ(attrs[0].Value, "a<b");
  EXPECT_EQ(attrs[2].Value, "\"q\"");
  EXPECT_EQ(doc.SaveToString(), kDecl +
                                    "<R><X k=\"a&amp;lt;b\" n=\"&amp;quot;q&amp;quot;\"/>"
                                    "<Y k=\"a&amp;lt;b\" n=\"&amp;quot;q&amp;quot;\">t</Y></R>\n");
}

TEST(XmlSaveDoc, DeclarationNamespaceAndStandalone) {
  TXmlSaveDoc doc("1.0", "yes", "Shift_JIS");
  doc.CreateRootNode("R", "urn:a&b");
  // The namespace URI goes into xmlns and is escaped twice, like any value.
  EXPECT_EQ(doc.SaveToString(),
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\n<R xmlns=\"urn:a&amp;amp;b\"/>\n");
}

TEST(XmlSaveDoc, DocumentErrorsReachTheCaller) {
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  EXPECT_THROW(doc.AddNode(XmlNode(), "A"), EXmlError);  // no root yet
  XmlNode root = doc.CreateRootNode("R", "");
  // Escaping turns "&" into an entity, so the result is not a valid element name and the writer
  // throws.
  EXPECT_THROW(doc.AddNode(root, "R&D"), EXmlError);     // not a name once escaped
  EXPECT_THROW(doc.AddNode(root, "1A"), EXmlError);
  EXPECT_THROW(doc.AddTextNode(XmlNode(), "T", "", "", "x"), EXmlError);  // a text node needs a parent
  // A control character such as BEL cannot appear in XML text, so adding it throws.
  EXPECT_THROW(doc.AddTextNode(root, "T", "", "", "bell\a"), EXmlError);
  // An unknown encoding is refused already when the document is constructed.
  EXPECT_THROW(TXmlSaveDoc("1.0", "", "NO-SUCH-ENCODING"), EXmlError);
}

TEST(XmlSaveDoc, AFailedSaveLeavesTheExistingFileIntact) {
  TempDir dir;
  const std::string target = dir / "out.xml";
  WriteBytes(target, "previous file");
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  XmlNode root = doc.CreateRootNode("REPORT", "");
  // Each item is 6 + 10 + 7 = 23 bytes in CP932, so 200 items make about 4600 bytes, far above the
  // child's 512-byte limit.
  for (int i = 0; i < 200; ++i) doc.AddTextNode(root, "ITEM", "", "", "会社の名前");

  // The disk fills up during the write: a child process with a small file size limit saves.
  pid_t child = fork();
  if (child == 0) {
    // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
    // killing the child.
    signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are 512 bytes.
    rlimit limit{512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      doc.SaveToFile(target);
    } catch (const EXmlError&) {
      // Status 3 shows the failure was reported as EXmlError. Status 0 would mean a silent
      // success, and a crash fails WIFEXITED.
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the save must report the failure";
  // The old contents survive only if the save writes somewhere else first and replaces the target
  // only on success.
  EXPECT_EQ(ReadBytes(target), "previous file");
  // The directory must still hold just out.xml.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "no temporary left";

  // A folder that does not exist.
  EXPECT_THROW(doc.SaveToFile(dir / "missing/out.xml"), EXmlError);
  // A successful save replaces the file whole.
  doc.SaveToFile(target);
  // The file saved on success has the same bytes as SaveToString.
  EXPECT_EQ(ReadBytes(target), doc.SaveToString());
}

}  // namespace
}  // namespace rendo
