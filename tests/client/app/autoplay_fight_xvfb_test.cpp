// The demo's auto-fight window on a private Xvfb: the robot switch (Alt+D) opens the history
// window, whose Fight button opens the auto-fight window with the monster of the map listed among
// those around and no targets yet; selecting the monster and pressing Add makes it a target. A
// magic picked up in the skill window (Alt+S) and dropped on the skill slot shows there, and is
// still there when the window is closed and opened again (kept in the settings store).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

using app_test::Colour;
using app_test::Rect;

namespace autoplay_fight_xvfb_test {

Rect InFightWindow(const Rect& outer, const Rect& inner) { return Rect{outer.x + inner.x, outer.y + inner.y, inner.w, inner.h}; }
Rect FightInner(const Rect& r, int margin) { return Rect{r.x + margin, r.y + margin, r.w - 2 * margin, r.h - 2 * margin}; }

}  // namespace autoplay_fight_xvfb_test

using autoplay_fight_xvfb_test::FightInner;
using autoplay_fight_xvfb_test::InFightWindow;

class AutoPlayFightXvfb : public app_test::XvfbProgram {};

TEST_F(AutoPlayFightXvfb, TheFightWindowListsTheMonstersAroundAndMakesOneATarget) {
    if (!Enter({"--rejoin-interval", "600"})) return;
    const char* file = "window_autoplay.xml";
    const Rect history = app_test::DemoWindowRange(file, 58100);
    const Rect log = InFightWindow(history, app_test::DemoWindowRange(file, 58101));
    const Rect fightButton = InFightWindow(history, app_test::DemoWindowRange(file, 59000));
    const Rect fight = app_test::DemoWindowRange(file, 51000);
    const Rect around = InFightWindow(fight, app_test::DemoWindowRange(file, 978));
    const Rect targets = InFightWindow(fight, app_test::DemoWindowRange(file, 977));
    const Rect add = InFightWindow(fight, app_test::DemoWindowRange(file, 59002));
    const Rect slot = InFightWindow(fight, app_test::DemoWindowRange(file, 966));
    const Rect close = InFightWindow(fight, app_test::DemoWindowRange(file, 59006));
    for (const Rect& r : {history, log, fightButton, fight, around, targets, add, slot, close}) ASSERT_GT(r.w, 0) << file;

    const Colour ground{6, 10, 16, 6}, text{230, 236, 210, 50}, emptySlot{64, 58, 76, 6};
    const std::vector<std::pair<Rect, Colour>> groups = {{FightInner(log, 2), ground},
                                                         {FightInner(around, 2), ground},
                                                         {FightInner(around, 2), text},
                                                         {FightInner(targets, 2), text},
                                                         {FightInner(slot, 4), emptySlot}};
    enum { kLogGround, kAroundGround, kAroundText, kTargetText, kEmptySlot };
    std::vector<double> s;

    // The skill window first (Alt+S), so that the windows opened later do not cover its first row.
    Press({"+Alt_L", "+s"});
    Press({"-s", "-Alt_L"});

    // The robot switch opens the history window.
    bool switched = false;
    std::string shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kLogGround] > 0.6; }, &s,
        [&] {
            if (switched) return;
            Press({"+Alt_L", "+d"});
            Press({"-d", "-Alt_L"});
            switched = true;
        });
    ASSERT_EQ(s.size(), groups.size());
    ASSERT_GT(s[kLogGround], 0.6) << "the history window opens\n" << Err();

    // Fight opens the auto-fight window with the monster around and no target.
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kAroundGround] > 0.6 && v[kAroundText] > 0.001; }, &s,
        [&] { Click(fightButton.x + fightButton.w / 2, fightButton.y + fightButton.h / 2); });
    if (!shot.empty()) Keep(shot, "stage-autoplay-fight.png");
    ASSERT_EQ(s.size(), groups.size());
    ASSERT_GT(s[kAroundGround], 0.6) << "the auto-fight window opens\n" << Err();
    ASSERT_GT(s[kAroundText], 0.001) << "the monster of the map is listed";
    EXPECT_LT(s[kTargetText], 0.0005) << "no target yet";

    // The first row selected, Add: the monster becomes a target.
    bool added = false;
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kTargetText] > 0.001; }, &s,
        [&] {
            if (added) return;
            Click(around.x + 20, around.y + 8);
            Click(add.x + add.w / 2, add.y + add.h / 2);
            added = true;
        });
    ASSERT_EQ(s.size(), groups.size());
    EXPECT_GT(s[kTargetText], 0.001) << "the selected monster joins the targets";
    EXPECT_GT(s[kEmptySlot], 0.8) << "no skill in the slot yet";

    // The skill window's first magic (its row at (470, 189)) picked up and dropped on the slot,
    // again until the slot shows it (a click the busy program has not taken yet is repeated).
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kEmptySlot] < 0.6; }, &s,
        [&] {
            Click(470, 189);
            Click(slot.x + slot.w / 2, slot.y + slot.h / 2);
        });
    if (!shot.empty()) Keep(shot, "stage-autoplay-fight-skill.png");
    ASSERT_EQ(s.size(), groups.size());
    ASSERT_LT(s[kEmptySlot], 0.6) << "the dropped magic shows in the slot\n" << Err();

    // Closed and opened again: the slot shows the magic kept in the store.
    bool closed = false;
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kAroundGround] < 0.3; }, &s,
        [&] {
            if (closed) return;
            Click(close.x + close.w / 2, close.y + close.h / 2);
            closed = true;
        });
    ASSERT_LT(s[kAroundGround], 0.3) << "the auto-fight window closes";
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kAroundGround] > 0.6; }, &s,
        [&] { Click(fightButton.x + fightButton.w / 2, fightButton.y + fightButton.h / 2); });
    ASSERT_GT(s[kAroundGround], 0.6) << "the auto-fight window opens again";
    EXPECT_LT(s[kEmptySlot], 0.6) << "the kept magic shows in the slot";
    EXPECT_EQ(StopClient(), 0) << Err();
}
