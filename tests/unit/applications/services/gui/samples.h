/// Files for the cases that test the views.
#pragma once

#include <string>

#include "applications/services/gui/widget_class.h"

namespace test {

/// 4 x 2 pixels at 10 frames a second. Frame N of 8 has the colour N + 1 but for a white last
/// column. Two frames each: "item-0", "transition-0-to-1", "item-1", "transition-1-to-0".
inline constexpr char kCounterAnim[] = "/ext/counter.anim";
/// A menu of three dots.
inline constexpr char kDotsAnim[] = "/ext/dots.anim";

inline constexpr char kFrontIcon[] = "/ext/apps_assets/shared/images/info_front_8x8.image";
inline constexpr char kBackIcon[] = "/ext/apps_assets/shared/images/info_back_11x11.image";

/// Writes the two animations, through the running storage service.
void install_sample_animations();

/// The texts in the tree that are neither hidden nor empty, joined by '|'.
std::string texts_in(lv_obj_t* obj);

}  // namespace test
