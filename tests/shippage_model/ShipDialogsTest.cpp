// Checks and writes of the turret and gun dialogs.
#include <gtest/gtest.h>

#include "ShipPageData.h"
#include "core/Common.h"
#include "txteditor/model/ShipDialogs.h"

using namespace shiptest;
using namespace shippage;

// Each case hands CheckTurret one set of dialog texts and compares the kind and text of the
// returned check; only passing checks have their converted path, position and type compared.
TEST_F(ShipPageTest, TurretChecksAndConversions) {
  // Two entries share the text SS_COCKPIT_B under codes 1 and 2, so a typed text alone resolves to
  // code 1, and only the chosen index (the fifth input value) reaches code 2.
  const std::vector<std::pair<std::string, int32_t>> entries = {{"SS_COCKPIT_A", 0}, {"SS_COCKPIT_B", 1},
                                                                {"SS_COCKPIT_B", 2}};
  struct Case {
    const char* what;
    TurretInput in;
    DialogCheck::Kind kind;
    const char* message;
    int32_t path = 0, position = 0, type = 0;  // when the check passes
  } cases[] = {
      {"path empty", {"", "b", "front", "", -1, entries}, DialogCheck::Message, "Path index not specified"},
      {"path no number", {"x", "b", "front", "", -1, entries}, DialogCheck::Message, "Path index must be whole number"},
      {"body empty", {"1", "", "front", "", -1, entries}, DialogCheck::Message, "Body ID not specified"},
      {"position by name", {"1", "b", "rear", "", 1, entries}, DialogCheck::Passed, "", 1, 2, 1},
      {"position as number", {"1", "b", "9", "", 1, entries}, DialogCheck::Passed, "", 1, 9, 1},
      {"unknown position", {"1", "b", "back", "", 1, entries}, DialogCheck::InvalidNumber, ""},
      {"path rounded", {"3.6", "b", "top", "", 0, entries}, DialogCheck::Passed, "", 4, 5, 0},
      {"path beyond 32 bits", {"1e12", "b", "top", "", 0, entries}, DialogCheck::InvalidNumber, ""},
      {"position beyond 32 bits", {"1", "b", "5000000000", "", 0, entries}, DialogCheck::InvalidNumber, ""},
      {"type as typed number", {"1", "b", "top", "17", -1, entries}, DialogCheck::Passed, "", 1, 5, 17},
      {"type by its text", {"1", "b", "top", "SS_COCKPIT_B", -1, entries}, DialogCheck::Passed, "", 1, 5, 1},
      {"unknown type", {"1", "b", "top", "SS_NONE", -1, entries}, DialogCheck::Passed, "", 1, 5, -1},
      // The chosen entry of two with one text keeps its own position.
      {"chosen entry", {"1", "b", "top", "SS_COCKPIT_B", 2, entries}, DialogCheck::Passed, "", 1, 5, 2},
      {"type beyond 32 bits", {"1", "b", "top", "9e99", -1, entries}, DialogCheck::InvalidNumber, ""},
      // The main cockpit entry has no descriptor to check.
      {"main entry", {"2", "b", "back", "x", -1, entries, false}, DialogCheck::Passed, "", 2, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TurretValues v;
    // A sentinel that no case expects: a failed check must leave it at -99, so CheckTurret may
    // hand out converted values only when every box passes.
    v.path = -99;
    DialogCheck check = CheckTurret(c.in, v);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.text, c.message);
    // Passing cases show the conversions: a position name maps to its code (rear to 2, top to 5),
    // a number is taken as typed, a path of 3.6 rounds to 4, and an unknown type text still passes
    // with type -1.
    if (check.ok()) {
      EXPECT_EQ(v.path, c.path);
      EXPECT_EQ(v.position, c.position);
      EXPECT_EQ(v.type, c.type);
      EXPECT_EQ(v.body, "b");
    } else {
      EXPECT_EQ(v.path, -99);  // nothing converted is handed out
    }
  }
}

TEST_F(ShipPageTest, TurretWrites) {
  auto ship = MakeShip(ShipValues(0, {}));
  // The values are body, path, type and position, in that order, as the checks below on BodyID,
  // PathIdx and ship fields 31 and 32 show.
  TurretValues v{"cockpit_main", 3, 1, 2};
  // The first new turret is the main cockpit entry: no descriptor.
  TurretPtr main = ApplyTurret(*ship, nullptr, v);
  EXPECT_FALSE(main->IsTurret());
  EXPECT_EQ(main->BodyID(), "cockpit_main");
  EXPECT_EQ(main->PathIdx(), 3);
  // Field 31 stays 0: the type 1 passed in does not reach the record for this entry.
  EXPECT_EQ(kz::CLng(ship->Value(31)), 0);
  // The next one is a real turret and takes type and position.
  TurretPtr second = ApplyTurret(*ship, nullptr, TurretValues{"t2", 4, 1, 2});
  EXPECT_TRUE(second->IsTurret());
  // The second turret's type 1 and position 2 land in fields 31 and 32, the first descriptor pair;
  // each new turret also adds a gun group, so both counts reach 2.
  EXPECT_EQ(kz::CLng(ship->Value(31)), 1);
  EXPECT_EQ(kz::CLng(ship->Value(32)), 2);
  EXPECT_EQ(ship->Turrets.Count(), 2);
  EXPECT_EQ(ship->GunGroups.Count(), 2);
  // The whole ship must still pass its own validation after both inserts; GetLastError gives the
  // reason when it does not.
  EXPECT_TRUE(ship->Validate()) << ship->GetLastError();
  // Editing writes into the given turret only.
  ApplyTurret(*ship, second, TurretValues{"t2b", 5, 0, 6});
  EXPECT_EQ(second->BodyID(), "t2b");
  EXPECT_EQ(second->Position(), 6);
  EXPECT_EQ(ship->Turrets.Count(), 2);

  // A ship that refuses new turrets (7 entries) creates nothing.
  auto full = MakeShip(ShipValues(7, {}));
  const auto values = full->Object->Values();
  // ApplyTurret throws AppError, and the comparison of the whole value list afterwards shows the
  // refused insert left the record exactly as it was.
  EXPECT_THROW(ApplyTurret(*full, nullptr, v), kz::AppError);
  EXPECT_TRUE(full->Object->Values() == values);
}

// Each case runs CheckGun on the count, primary body, primary path, secondary body and secondary
// path texts; the count sentinel of -99 must survive every failed check.
TEST_F(ShipPageTest, GunChecksAndConversions) {
  struct Case {
    const char* what;
    GunInput in;
    DialogCheck::Kind kind;
    const char* message;
    int32_t count = 0, path0 = 0, path1 = 0;  // when the check passes
  } cases[] = {
      {"count empty", {"", "b", "1", "", ""}, DialogCheck::Message, "Count not specified"},
      {"count no number", {"x", "b", "1", "", ""}, DialogCheck::Message, "Count must be whole number"},
      {"primary body empty", {"2", "", "1", "", ""}, DialogCheck::Message, "Primary Body ID not specified"},
      {"primary path empty", {"2", "b", "", "", ""}, DialogCheck::Message, "Primary Path index not specified"},
      {"primary path no number", {"2", "b", "p", "", ""}, DialogCheck::Message,
       "Primary Path index must be whole number"},
      {"secondary empty", {"2", "b", "3.6", "", ""}, DialogCheck::Passed, "", 2, 4, -1},
      {"secondary given", {"2", "b", "1", "b2", "7"}, DialogCheck::Passed, "", 2, 1, 7},
      // Both path boxes take a number the same way: rounded, halves to the even neighbour.
      {"primary path with a fraction", {"2", "b", "2.5", "", ""}, DialogCheck::Passed, "", 2, 2, -1},
      {"secondary path with a fraction", {"2", "b", "1", "b2", "3.5"}, DialogCheck::Passed, "", 2, 1, 4},
      {"both paths with a fraction", {"2", "b", "2.5", "b2", "2.5"}, DialogCheck::Passed, "", 2, 2, 2},
      {"secondary 7.5", {"2", "b", "1", "b2", "7.5"}, DialogCheck::Passed, "", 2, 1, 8},
      {"secondary no number", {"2", "b", "1", "b2", "x"}, DialogCheck::Message,
       "Secondary Path index must be whole number"},
      {"secondary beyond 32 bits", {"2", "b", "1", "b2", "5e9"}, DialogCheck::InvalidNumber, ""},
      {"count beyond 32 bits", {"99999999999", "b", "1", "", ""}, DialogCheck::InvalidNumber, ""},
      {"path beyond 32 bits", {"1", "b", "-3e9", "", ""}, DialogCheck::InvalidNumber, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GunValues v;
    v.count = -99;
    DialogCheck check = CheckGun(c.in, v);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.text, c.message);
    // Without a secondary body the secondary path comes back as -1; rounding follows the cases, so
    // 3.6 gives 4, 2.5 gives 2, 3.5 gives 4 and 7.5 gives 8.
    if (check.ok()) {
      EXPECT_EQ(v.count, c.count);
      EXPECT_EQ(v.path0, c.path0);
      EXPECT_EQ(v.path1, c.path1);
    } else {
      EXPECT_EQ(v.count, -99);
    }
  }
}

TEST_F(ShipPageTest, GunWrites) {
  // Group 1 starts with one gun of count 2 and group 2 with one gun of count 1, as the counts
  // below work out.
  auto ship = MakeShip(ShipValues(2, {{2}, {1}}));
  auto group = ship->GunGroups.Item(1);
  GunValues v;
  ASSERT_TRUE(CheckGun({"3", "lasers\\mount", "2", "", ""}, v).ok());
  // A null gun appends: the group then holds 2 guns, its pseudo count is 2 + 3 = 5 and the ship's
  // total is 5 + 1 = 6.
  GunPtr gun = ApplyGun(*group, nullptr, v);
  EXPECT_EQ(group->Guns.Count(), 2);
  EXPECT_EQ(group->GunCount(), 2);
  EXPECT_EQ(group->PseudoGunCount(), 5);
  EXPECT_EQ(ship->GunCount(), 6);  // field 19 follows the pseudo counts
  EXPECT_EQ(ship->GunGroups.Item(2)->InitialLaserPos(), 6);
  // With no secondary body given, the new gun stores an empty secondary body as value 4 and a
  // secondary path of -1 as value 5.
  EXPECT_EQ(kz::CLng(gun->Value(5)), -1);
  EXPECT_EQ(gun->Value(4).AsString(), "");
  EXPECT_EQ(gun->Value(2).AsString(), "lasers\\mount");
  EXPECT_TRUE(ship->Validate()) << ship->GetLastError();

  // Editing: the counts follow the new count.
  v.count = 1;
  // Item 1 is the original count-2 gun; setting it to 1 makes the group 1 + 3 = 4 and the ship 4 +
  // 1 = 5, and no gun is added.
  ApplyGun(*group, group->Guns.Item(1), v);
  EXPECT_EQ(group->PseudoGunCount(), 4);
  EXPECT_EQ(ship->GunCount(), 5);
  EXPECT_EQ(group->Guns.Count(), 2);
}
