// XMP packets (the RDF/XML that photo tools write beside a picture: ratings,
// face regions, motion-photo directories), read with expat into a small tree.
// The parser never reaches outside the packet: a document type, and with it
// every entity declaration, is refused, and the packet's size, element count
// and depth are bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Common namespaces.
inline constexpr std::string_view kXmpRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kXmpBasic = "http://ns.adobe.com/xap/1.0/";

struct XmpElement {
  std::string ns, name;  // namespace URI and local name
  std::vector<std::pair<std::string, std::string>> attributes;  // "URI local" and value
  std::string text;      // character data directly inside, trimmed
  int parent = -1;
  std::vector<int> children;
};

struct XmpTree {
  std::vector<XmpElement> elements;  // in document order; 0 is the root
  bool clamped = false;              // more elements than kept: the rest was left out

  // The elements of that name, in document order.
  std::vector<int> Find(std::string_view ns, std::string_view name) const;
  // A property of an element as RDF writes it either way: its attribute, or
  // the text of a child element of that name. Null when it has neither.
  const std::string* Field(int element, std::string_view ns, std::string_view name) const;
  // The first such property anywhere in the packet.
  const std::string* Property(std::string_view ns, std::string_view name) const;
};

// Bounds on what one packet may hold.
constexpr size_t kXmpMaxBytes = 4u << 20;
constexpr size_t kXmpMaxElements = 1u << 18;
constexpr int kXmpMaxDepth = 64;

enum class XmpRead { kRead, kRefused };
// Parses a packet. kRefused with why set: not well-formed, a document type,
// over kXmpMaxBytes or kXmpMaxDepth. Over kXmpMaxElements the tree keeps the
// first ones and says clamped.
XmpRead ParseXmp(const char* data, size_t size, XmpTree* tree, std::string* why);

// The packet inside a file's bytes: from "<x:xmpmeta" to its end tag, looked
// for in the first limit bytes. False when there is none.
bool FindXmpPacket(const uint8_t* data, size_t size, size_t limit, size_t* begin, size_t* length);
