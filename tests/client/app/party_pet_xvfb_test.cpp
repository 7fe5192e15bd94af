// The demo's party and pet windows on a private Xvfb: the local server makes the town's other
// player a party member (its "party" command a second after entering) and summons the demo
// character's fox (its "pet" command); a Print Screen shows the member's HP bar in the party
// window's first panel and the pet window with the fox's star icon and its first three stars (its
// star value is 23) while the fourth star stays hidden. Screenshots (Print Screen, PNG) are read
// with Pillow (Python).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class PartyPetXvfb : public app_test::XvfbProgram {};

TEST_F(PartyPetXvfb, ThePartyBarAndThePetWindowAreDrawn) {
    const app_test::Rect party = app_test::DemoWindowRange("window_party.xml", 9840);
    const app_test::Rect bar = app_test::DemoWindowRange("window_party.xml", 32010);
    const app_test::Rect pet = app_test::DemoWindowRange("window_pets.xml", 32100);
    const app_test::Rect starIcon = app_test::DemoWindowRange("window_pets.xml", 16002);
    const app_test::Rect thirdStar = app_test::DemoWindowRange("window_pets.xml", 16005);
    const app_test::Rect fourthStar = app_test::DemoWindowRange("window_pets.xml", 16006);
    for (const app_test::Rect& r : {party, bar, pet, starIcon, thirdStar, fourthStar}) ASSERT_GT(r.w, 0);
    if (!Enter({"--party-after", "1", "--pet-after", "2"})) return;
    // The bar's ground (150, 40, 40) in the first panel (at the panel's top left) and the stars'
    // colour (240, 200, 60).
    const app_test::Colour barGround = {150, 40, 40, 12}, star = {240, 200, 60, 12};
    auto inner = [](const app_test::Rect& parent, const app_test::Rect& r) {
        return app_test::Rect{parent.x + r.x + 1, parent.y + r.y + 1, r.w - 2, r.h - 2};
    };
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> parts = {
        {inner(party, bar), barGround},
        {inner(pet, starIcon), star},
        {inner(pet, thirdStar), star},
        {inner(pet, fourthStar), star},
    };
    std::vector<double> s;
    std::string shot;
    const bool seen = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& p) { return app_test::ReadTintShares(p, parts, &s); });
            return !shot.empty() && s.size() == parts.size() && s[0] > 0.2 && s[1] > 0.9 && s[2] > 0.9;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(seen) << (s.size() == parts.size()
                              ? std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2])
                              : std::string("no picture"))
                      << " " << Err() << server_.Log();
    EXPECT_LT(s[3], 0.05) << "the fourth star is hidden";
    Keep(shot, "stage-party-pet.png");
}
