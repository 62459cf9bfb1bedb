#include "galaxy/model/GalaxySectorSurvey.h"

#include <algorithm>

#include "core/Variant.h"
#include "core/XMLAttrWalk.h"
#include "core/XMLParser.h"

namespace mdlGalaxy {

namespace {

// A value other than plain digits read as a number.
[[gnu::noinline]] bool ReadsAsGate(std::string_view type) {
  double t = 0;
  return kz::TryParseNumber(std::string(type), t) && t == 18.0;
}

// IsGateType, the plain digits of most values in line.
inline bool GateType(std::string_view type) {
  if (!type.data()) return false;
  int32_t v = 0;
  const char* p = type.data();
  const char* const end = p + type.size();
  while (p < end && *p >= '0' && *p <= '9' && p - type.data() < 9) v = v * 10 + (*p++ - '0');
  if (p == end && p > type.data()) return v == 18;
  return ReadsAsGate(type);
}

// The value of `t` (data() null when none), in the records or left in the kept text.
inline std::string_view TypeOf(const kzxml::KeptText* kept, kzxml::Node element) {
  return kzxml::FindAttr(kept, element.Handle(), "t");
}

// Sectors walked side by side: enough reads under way to hide most of the wait for
// memory, few enough that each sector's next element is still where the walk left it.
constexpr size_t kSideBySide = 4;

// One child of a sector surveyed; false once the sector needs no further step.
inline bool Step(const kzxml::KeptText* kept, kzxml::Node child, int32_t room, SectorSurvey& s) {
  if (child.type() != pugi::node_element) return true;
  if (GateType(TypeOf(kept, child))) {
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

bool IsGateType(const char* type) { return GateType(type ? std::string_view(type) : std::string_view()); }

std::string_view TypeAttribute(pugi::xml_node element, const kzxml::KeptText* kept) {
  return TypeOf(kept, kzxml::Node(element));
}

std::vector<SectorSurvey> SurveySectors(const std::vector<pugi::xml_node>& sectors, int32_t room,
                                        const kzxml::KeptText* kept) {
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
        if (!Step(kept, child, room, out[first + k])) at[k] = kzxml::Node();
        if (!at[k]) --walking;
      }
    }
  }
  return out;
}

}  // namespace mdlGalaxy
