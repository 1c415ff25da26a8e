// The XMP tree through expat; see packet.h.
#include "decode/xmp/packet.h"

#include <cstring>

#include <expat.h>

namespace {

constexpr char kSeparator = ' ';

struct Reader {
  XML_Parser parser = nullptr;
  XmpTree* tree = nullptr;
  std::vector<int> open;  // the path of kept elements down to the current one
  int depth = 0;          // including elements past the cap
  std::string why;

  void Stop(const char* reason) {
    if (why.empty()) why = reason;
    XML_StopParser(parser, XML_FALSE);
  }
};

void SplitName(const char* full, std::string* ns, std::string* name) {
  const char* space = std::strchr(full, kSeparator);
  if (space) {
    ns->assign(full, space);
    name->assign(space + 1);
  } else {
    ns->clear();
    name->assign(full);
  }
}

void Trim(std::string* s) {
  const size_t first = s->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    s->clear();
    return;
  }
  s->erase(s->find_last_not_of(" \t\r\n") + 1);
  s->erase(0, first);
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* r = static_cast<Reader*>(data);
  if (++r->depth > kXmpMaxDepth) return r->Stop("XMP nested too deep");
  XmpTree& tree = *r->tree;
  if (tree.elements.size() >= kXmpMaxElements) {
    tree.clamped = true;
    return;
  }
  if (!r->open.empty() && static_cast<int>(r->open.size()) != r->depth - 1) return;  // below a left-out element
  XmpElement e;
  SplitName(name, &e.ns, &e.name);
  for (int i = 0; attributes[i]; i += 2) e.attributes.emplace_back(attributes[i], attributes[i + 1]);
  const int index = static_cast<int>(tree.elements.size());
  if (!r->open.empty()) {
    e.parent = r->open.back();
    tree.elements[e.parent].children.push_back(index);
  }
  tree.elements.push_back(std::move(e));
  r->open.push_back(index);
}

void XMLCALL End(void* data, const XML_Char*) {
  auto* r = static_cast<Reader*>(data);
  if (static_cast<int>(r->open.size()) == r->depth) {
    Trim(&r->tree->elements[r->open.back()].text);
    r->open.pop_back();
  }
  --r->depth;
}

void XMLCALL Text(void* data, const XML_Char* s, int length) {
  auto* r = static_cast<Reader*>(data);
  if (r->open.empty() || static_cast<int>(r->open.size()) != r->depth) return;
  std::string& text = r->tree->elements[r->open.back()].text;
  if (text.size() + static_cast<size_t>(length) <= kXmpMaxBytes) text.append(s, static_cast<size_t>(length));
}

void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Reader*>(data)->Stop("XMP with a document type");
}

bool NameIs(const XmpElement& e, std::string_view ns, std::string_view name) { return e.ns == ns && e.name == name; }

bool AttributeIs(const std::string& full, std::string_view ns, std::string_view name) {
  return full.size() == ns.size() + 1 + name.size() && full.compare(0, ns.size(), ns) == 0 &&
         full[ns.size()] == kSeparator && full.compare(ns.size() + 1, name.size(), name) == 0;
}

}  // namespace

std::vector<int> XmpTree::Find(std::string_view ns, std::string_view name) const {
  std::vector<int> found;
  for (size_t i = 0; i < elements.size(); ++i)
    if (NameIs(elements[i], ns, name)) found.push_back(static_cast<int>(i));
  return found;
}

const std::string* XmpTree::Field(int element, std::string_view ns, std::string_view name) const {
  if (element < 0 || static_cast<size_t>(element) >= elements.size()) return nullptr;
  const XmpElement& e = elements[static_cast<size_t>(element)];
  for (const auto& [key, value] : e.attributes)
    if (AttributeIs(key, ns, name)) return &value;
  for (int child : e.children)
    if (NameIs(elements[static_cast<size_t>(child)], ns, name)) return &elements[static_cast<size_t>(child)].text;
  return nullptr;
}

const std::string* XmpTree::Property(std::string_view ns, std::string_view name) const {
  for (size_t i = 0; i < elements.size(); ++i) {
    const XmpElement& e = elements[i];
    for (const auto& [key, value] : e.attributes)
      if (AttributeIs(key, ns, name)) return &value;
    if (NameIs(e, ns, name)) return &e.text;
  }
  return nullptr;
}

XmpRead ParseXmp(const char* data, size_t size, XmpTree* tree, std::string* why) {
  *tree = XmpTree();
  if (size > kXmpMaxBytes) {
    *why = "XMP packet larger than " + std::to_string(kXmpMaxBytes >> 20) + " MB";
    return XmpRead::kRefused;
  }
  Reader r;
  r.tree = tree;
  r.parser = XML_ParserCreateNS(nullptr, kSeparator);
  if (!r.parser) {
    *why = "no memory for XMP";
    return XmpRead::kRefused;
  }
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, Start, End);
  XML_SetCharacterDataHandler(r.parser, Text);
  XML_SetStartDoctypeDeclHandler(r.parser, Doctype);
  XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  const bool ok = XML_Parse(r.parser, data, static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
  if (!ok && r.why.empty()) r.why = std::string("XMP not well-formed: ") + XML_ErrorString(XML_GetErrorCode(r.parser));
  XML_ParserFree(r.parser);
  if (!ok || !r.why.empty()) {
    *tree = XmpTree();
    *why = r.why;
    return XmpRead::kRefused;
  }
  return XmpRead::kRead;
}

bool FindXmpPacket(const uint8_t* data, size_t size, size_t limit, size_t* begin, size_t* length) {
  static constexpr std::string_view kOpen = "<x:xmpmeta", kClose = "</x:xmpmeta>";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size < limit ? size : limit);
  const size_t open = bytes.find(kOpen);
  if (open == std::string_view::npos) return false;
  const size_t close = bytes.find(kClose, open);
  if (close == std::string_view::npos) return false;
  *begin = open;
  *length = close + kClose.size() - open;
  return true;
}
