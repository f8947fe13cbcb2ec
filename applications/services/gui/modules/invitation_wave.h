/// The bow of light that runs down the front display and asks for a press.
#pragma once

#include <cstdint>
#include <iterator>

inline constexpr char kInvitationWavePath[] =
    "/ext/apps_assets/shared/animations/wave_invitation_72x16.anim";

/// How far the wave presses down what it passes, at one of its frames.
constexpr int32_t invitation_wave_dip_px(size_t frame) {
    constexpr int8_t kDipPx[] = {0, 0, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    return frame < std::size(kDipPx) ? kDipPx[frame] : 0;
}
