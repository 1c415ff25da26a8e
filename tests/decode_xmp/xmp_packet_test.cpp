// The XMP reader: properties written either way RDF allows, nested lists,
// and packets that try to reach outside themselves or grow without bound.
#include <string>

#include <gtest/gtest.h>

#include "decode/xmp/packet.h"

namespace {

// Lookups take the namespace URI rather than the prefix, so these must equal the xmlns values in
// the packets below, final slash included.
constexpr char kCamera[] = "http://ns.google.com/photos/1.0/camera/";
constexpr char kRegions[] = "http://www.metadataworkinggroup.com/schemas/regions/";

// Declares only the x and rdf prefixes; a description has to declare each other prefix it uses.
std::string Packet(const std::string& description) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
         description + "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// EXPECT rather than ASSERT, since a gtest ASSERT cannot return from a function with a result.
// After a failed parse the caller still gets a tree, so tests check pointers and sizes before
// using them.
XmpTree Read(const std::string& text) {
  XmpTree tree;
  std::string why;
  EXPECT_EQ(ParseXmp(text.data(), text.size(), &tree, &why), XmpRead::kRead) << why;
  return tree;
}

TEST(XmpPacket, PropertiesAsAttributesAndAsElementsReadAlike) {
  const XmpTree attribute = Read(Packet(
      "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:GCamera='http://ns.google.com/photos/1.0/camera/'"
      " xmp:Rating='4' GCamera:MotionPhoto='1'/>"));
  // The spaces around the 4 are deliberate: the value must come back as "4", trimmed.
  const XmpTree element = Read(Packet(
      "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/'><xmp:Rating> 4 </xmp:Rating></rdf:Description>"));
  ASSERT_NE(attribute.Property(kXmpBasic, "Rating"), nullptr);
  EXPECT_EQ(*attribute.Property(kXmpBasic, "Rating"), "4");
  ASSERT_NE(attribute.Property(kCamera, "MotionPhoto"), nullptr);
  EXPECT_EQ(*attribute.Property(kCamera, "MotionPhoto"), "1");
  ASSERT_NE(element.Property(kXmpBasic, "Rating"), nullptr);
  EXPECT_EQ(*element.Property(kXmpBasic, "Rating"), "4");
  EXPECT_EQ(element.Property(kXmpBasic, "Label"), nullptr);
}

TEST(XmpPacket, FaceRegionsAreFoundWithTheirAreas) {
  const XmpTree tree = Read(Packet(
      "<rdf:Description xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/'"
      " xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#'><mwg-rs:RegionInfo rdf:parseType='Resource'>"
      "<mwg-rs:RegionList><rdf:Bag>"
      "<rdf:li><rdf:Description mwg-rs:Type='Face'><mwg-rs:Area stArea:x='0.5' stArea:y='0.2' stArea:w='0.1'"
      " stArea:h='0.15'/></rdf:Description></rdf:li>"
      "<rdf:li><rdf:Description><mwg-rs:Type>Pet</mwg-rs:Type></rdf:Description></rdf:li>"
      "</rdf:Bag></mwg-rs:RegionList></mwg-rs:RegionInfo></rdf:Description>"));
  const auto items = tree.Find(kXmpRdf, "li");
  ASSERT_EQ(items.size(), 2u);
  // Children are indices into tree.elements, not pointers; at() throws if a list item came out
  // empty.
  const int first = tree.elements[items[0]].children.at(0);
  const int second = tree.elements[items[1]].children.at(0);
  ASSERT_NE(tree.Field(first, kRegions, "Type"), nullptr);
  EXPECT_EQ(*tree.Field(first, kRegions, "Type"), "Face");
  // Field reads the first Type from an attribute and this one from a child element.
  EXPECT_EQ(*tree.Field(second, kRegions, "Type"), "Pet");
  const auto areas = tree.Find(kRegions, "Area");
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(*tree.Field(areas[0], "http://ns.adobe.com/xmp/sType/Area#", "h"), "0.15");
  EXPECT_EQ(tree.elements[areas[0]].parent, first);
}

TEST(XmpPacket, RefusesWhatCouldReachOutsideOrGrowWithoutBound) {
  // Fully expanded, b is only 8 x 10 = 80 characters, so the size limit cannot be what refuses it.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>&b;</x:xmpmeta>";
  const std::string external =
      "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>&e;</x:xmpmeta>";
  std::string deep;
  // One level more than kXmpMaxDepth, closed properly so that depth is the only fault.
  for (int i = 0; i < kXmpMaxDepth + 1; ++i) deep += "<a>";
  for (int i = 0; i < kXmpMaxDepth + 1; ++i) deep += "</a>";
  // The text alone fills kXmpMaxBytes; the two tags put it 7 bytes over.
  const std::string huge = "<a>" + std::string(kXmpMaxBytes, 'x') + "</a>";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {{"entities", laughs}, {"external entity", external}, {"too deep", deep},
               {"too large", huge},  {"not well-formed", "<a><b></a>"}};
  for (const auto& c : cases) {
    XmpTree tree;
    // Starts the tree non-empty, so the last check shows that a refusal clears old contents.
    tree.elements.emplace_back();
    std::string why;
    EXPECT_EQ(ParseXmp(c.text.data(), c.text.size(), &tree, &why), XmpRead::kRefused) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_TRUE(tree.elements.empty()) << c.what;
  }
}

TEST(XmpPacket, ManyElementsAreClampedNotRefused) {
  std::string text = "<r>";
  // With the root this makes kXmpMaxElements + 11 elements. The root takes one of the kept places,
  // which leaves kXmpMaxElements - 1 for its children.
  for (size_t i = 0; i < kXmpMaxElements + 10; ++i) text += "<e/>";
  text += "</r>";
  const XmpTree tree = Read(text);
  EXPECT_TRUE(tree.clamped);
  EXPECT_EQ(tree.elements.size(), kXmpMaxElements);
  EXPECT_EQ(tree.elements[0].children.size(), kXmpMaxElements - 1);
}

TEST(XmpPacket, FoundInsideAFilesBytes) {
  const std::string packet = Packet("<rdf:Description/>");
  // The zero byte is appended as a char, because a C string literal would end at it. The packet
  // starts at 4 + 28 + 1 = 33.
  const std::string file = std::string("\xFF\xD8\xFF\xE1", 4) + "http://ns.adobe.com/xap/1.0/" + '\0' + packet + "tail";
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t begin = 0, length = 0;
  ASSERT_TRUE(FindXmpPacket(bytes, file.size(), file.size(), &begin, &length));
  // The range runs from the opening xmpmeta tag through its closing one, 12 characters long,
  // leaving out the xpacket lines on both sides.
  EXPECT_EQ(file.substr(begin, length).rfind("<x:xmpmeta", 0), 0u);
  EXPECT_EQ(file.substr(begin + length - 12, 12), "</x:xmpmeta>");
  // A limit of 40 ends 7 bytes into the packet, before the xmpmeta tag.
  EXPECT_FALSE(FindXmpPacket(bytes, file.size(), 40, &begin, &length));  // past the limit
  // Taking off the packet and the 4 bytes of "tail" leaves just the 33 bytes ahead of it.
  EXPECT_FALSE(FindXmpPacket(bytes, file.size() - packet.size() - 4, file.size(), &begin, &length));
}

}  // namespace
