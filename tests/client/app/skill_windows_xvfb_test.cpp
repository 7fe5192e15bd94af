// The demo's character and skill windows on a private Xvfb: in the town Alt+W shows the character
// window with the demo character's name and level line in white where the window definitions
// place them, and Alt+S the skill window whose list holds the two magics of the first skill
// (swordplay: Spark and Frost Bolt), each row's name in white, and no third row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace skill_windows_xvfb_test {

namespace ts = testing_support;

// White text, as the PNG screenshot writes it over the translucent panels.
constexpr app_test::Colour kText = {255, 255, 255, 60};

// The character window (9965 at 40, 80): the name 166 at (10, 28), the level line 262 at (200, 28)
// (both 16 high), and the empty stretch right of the short level line.
const std::vector<std::pair<app_test::Rect, app_test::Colour>> kCharGroups = {
    {{50, 110, 120, 12}, kText},
    {{240, 110, 40, 12}, kText},
    {{300, 110, 30, 12}, kText},
};
// The skill window (9967 at 360, 80), its panel 12133 at (0, 24) and the magic list 12172 at (8,
// 76), rows 28 high, each with the magic's icon and its name written in the row's middle: the
// first, second and third row's name.
const std::vector<std::pair<app_test::Rect, app_test::Colour>> kSkillGroups = {
    {{435, 189, 50, 12}, kText},
    {{435, 217, 60, 12}, kText},
    {{435, 245, 60, 12}, kText},
};

std::string SharesText(const std::vector<double>& shares) {
    std::string text;
    for (double s : shares) text += std::to_string(s) + " ";
    return text.empty() ? "-" : text;
}

}  // namespace skill_windows_xvfb_test

using namespace skill_windows_xvfb_test;

class SkillWindowsXvfb : public app_test::XvfbProgram {
protected:
    // Holds Alt and the key down until a shot passes `done` (a key acts once as it goes down, and a
    // loaded program may take long for a tick); the last picture.
    std::string OpenWith(const char* key, const std::vector<std::pair<app_test::Rect, app_test::Colour>>& groups,
                         const std::function<bool(const std::vector<double>&)>& done, std::vector<double>* shares) {
        std::string shot;
        Press({"+Alt_L", std::string("+") + key});
        ts::WaitUntil(
            [&] {
                shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, shares); });
                return !shot.empty() && shares->size() == groups.size() && done(*shares);
            },
            std::chrono::seconds(90));
        Press({std::string("-") + key, "-Alt_L"});
        return shot;
    }
};

TEST_F(SkillWindowsXvfb, TheCharacterWindowShowsNameAndLevelAndTheSkillWindowItsMagics) {
    if (!Enter({"--rejoin-interval", "600"})) return;
    std::vector<double> shares;
    const std::string charShot = OpenWith(
        "w", kCharGroups, [](const std::vector<double>& s) { return s[0] > 0.04 && s[1] > 0.04; }, &shares);
    if (!charShot.empty()) Keep(charShot, "stage-character-window-screenshot.png");
    ASSERT_EQ(shares.size(), kCharGroups.size()) << Err();
    EXPECT_GT(shares[0], 0.04) << "the name\n" << SharesText(shares) << Err();
    EXPECT_GT(shares[1], 0.04) << "the level line";
    EXPECT_LT(shares[2], 0.01) << "nothing right of the level line";

    // A shot after the keys went up shows that the program has seen them go up.
    Shoot();
    const std::string skillShot = OpenWith(
        "s", kSkillGroups, [](const std::vector<double>& s) { return s[0] > 0.04 && s[1] > 0.04; }, &shares);
    if (!skillShot.empty()) Keep(skillShot, "stage-skill-window-screenshot.png");
    ASSERT_EQ(shares.size(), kSkillGroups.size()) << Err();
    EXPECT_GT(shares[0], 0.04) << "the first magic\n" << SharesText(shares) << Err();
    EXPECT_GT(shares[1], 0.04) << "the second magic";
    EXPECT_LT(shares[2], 0.01) << "no third magic";
    EXPECT_EQ(StopClient(), 0) << Err();
}
