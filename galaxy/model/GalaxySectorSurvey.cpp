#include "galaxy/model/GalaxySectorSurvey.h"

#include <algorithm>

#include "core/Variant.h"
#include "core/XMLAttrWalk.h"
#include "core/XMLParser.h"

namespace mdlGalaxy {

namespace {

// A value other than plain digits read as a number.
[[gnu::noinline]] bool ReadsAsGate(const char* type) {
  double t = 0;
  return kz::TryParseNumber(type, t) && t == 18.0;
}

// IsGateType, the plain digits of most values in line.
inline bool GateType(const char* type) {
  if (!type) return false;
  int32_t v = 0;
  const char* p = type;
  while (*p >= '0' && *p <= '9' && p - type < 9) v = v * 10 + (*p++ - '0');
  if (*p == '\0' && p > type) return v == 18;
  return ReadsAsGate(type);
}

inline const char* TypeOf(kzxml::Node element) {
  const kzxml::Attr t = kzxml::Attr::FirstNamed(element.Handle(), "t");
  return t ? t.value() : nullptr;
}

// Sectors walked side by side: enough reads under way to hide most of the wait for
// memory, few enough that each sector's next element is still where the walk left it.
constexpr size_t kSideBySide = 4;

// One child of a sector surveyed; false once the sector needs no further step.
inline bool Step(kzxml::Node child, int32_t room, SectorSurvey& s) {
  if (child.type() != pugi::node_element) return true;
  if (GateType(TypeOf(child))) {
    s.gates.push_back(child.Handle());
    return true;
  }
  // Most children hold nothing: no walk below them.
  if (!child.firstChild()) {
    ++s.unread;
    return true;
  }
  size_t below = 0;
  if (clsXMLParser::ElementDepthBelow(child.Handle(), room, &below) > room) {
    s.deepAt = child.Handle();
    return false;
  }
  s.unread += below + 1;
  return true;
}

}  // namespace

bool IsGateType(const char* type) { return GateType(type); }

const char* TypeAttribute(pugi::xml_node element) { return TypeOf(kzxml::Node(element)); }

std::vector<SectorSurvey> SurveySectors(const std::vector<pugi::xml_node>& sectors, int32_t room) {
  std::vector<SectorSurvey> out(sectors.size());
  for (size_t first = 0; first < sectors.size(); first += kSideBySide) {
    const size_t count = std::min(kSideBySide, sectors.size() - first);
    kzxml::Node at[kSideBySide];
    size_t walking = 0;
    for (size_t k = 0; k < count; ++k) {
      at[k] = kzxml::Node(sectors[first + k]).firstChild();
      if (at[k]) ++walking;
    }
    while (walking > 0) {
      for (size_t k = 0; k < count; ++k) {
        const kzxml::Node child = at[k];
        if (!child) continue;
        at[k] = child.nextSibling();
        // The next child's record and the attributes after it are asked for now, and
        // read when the walk comes back to this sector.
        if (const char* next = static_cast<const char*>(at[k].Address())) {
          __builtin_prefetch(next);
          __builtin_prefetch(next + 64);
        }
        if (!Step(child, room, out[first + k])) at[k] = kzxml::Node();
        if (!at[k]) --walking;
      }
    }
  }
  return out;
}

}  // namespace mdlGalaxy
