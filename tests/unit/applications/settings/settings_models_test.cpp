// The conversions that the settings apps show to the owner.
#include <gtest/gtest.h>

#include "applications/settings/account_settings/account_model.h"
#include "applications/settings/sound_settings/volume_model.h"
#include "lib/daxo/owned.h"

namespace {

// The steps are 5 percent: 0.42 is shown as 45, while 0.40 and 0.45 are steps already and must
// stay. The float nearest to 0.40 lies a little above it, so simply rounding up could give 45.
TEST(VolumeModel, ShowsAStoredVolumeRoundedUpToTheNextStep) {
    for (const auto& [volume, shown] : {
             std::pair{0.0f, 0},
             std::pair{0.01f, 5},
             std::pair{0.40f, 40},
             std::pair{0.42f, 45},
             std::pair{0.45f, 45},
             std::pair{0.999f, 100},
             std::pair{1.0f, 100},
         }) {
        EXPECT_EQ(volume_model_percent(volume), shown) << volume;
    }
}

// A name of one letter still gets the dots, and a text without "@" gives an empty result instead
// of a part of it.
TEST(AccountModel, ShortensTheEmailToItsFirstLetterAndDomain) {
    for (const auto& [email, shown] : {
             std::pair{"owner@example.com", "o...@example.com"},
             std::pair{"a@b", "a...@b"},
             std::pair{"", ""},
             std::pair{"no-domain", ""},
         }) {
        const daxo::String text;
        account_settings_get_short_email(email, text);
        EXPECT_STREQ(text.c_str(), shown) << email;
    }
}

}  // namespace
