#pragma once
// What opening a map needs of its sectors' elements before any object is made: the gate
// children of each sector (the only children read then), how many elements lie below
// its other children (the room for them is taken at once), and whether one of those is
// nested too deep to be read.
//
// A large map's elements lie far apart in memory, each reached from the one before
// through its sibling link: walked one sector after another, every step waits for its
// element to come from memory. The sectors are surveyed a few at a time instead, a step
// of each in turn, so that the reads of several sectors are under way at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <string_view>

#include <pugixml.hpp>

#include "core/XMLKeptText.h"

namespace mdlGalaxy {

// Whether a `t` value reads as the gate type: plain digits (most values) compared as
// they stand, anything else read as a number. False for a null value.
bool IsGateType(const char* type);

// The value of an element's `t` attribute (the first of that name); data() null when it
// has none. With `kept`, the text the element's document was read from (its attributes
// may be left there).
std::string_view TypeAttribute(pugi::xml_node element, const kzxml::KeptText* kept = nullptr);

struct SectorSurvey {
  // The element children whose `t` is the gate type, in document order (up to the first
  // child nested too deep).
  std::vector<pugi::xml_node> gates;
  // The elements of the other children and below them (each child counted with its own).
  size_t unread = 0;
  // The first child other than a gate that holds more than `room` levels of elements
  // (null when none): the survey stopped there.
  pugi::xml_node deepAt;
  bool deep() const noexcept { return static_cast<bool>(deepAt); }
};

// The survey of each element of `sectors`, in that order; a child of a sector may hold
// `room` levels of elements below it.
std::vector<SectorSurvey> SurveySectors(const std::vector<pugi::xml_node>& sectors, int32_t room,
                                        const kzxml::KeptText* kept = nullptr);

}  // namespace mdlGalaxy
