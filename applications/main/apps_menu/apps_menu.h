/// The apps menu: the list of installed script apps. It remembers the app last started from it and,
/// when started again, hands over to that app at once, unless the launcher has asked it to forget.
#pragma once

inline constexpr char RECORD_APPS_MENU_CONTROL[] = "apps_menu_control";

/// The next start of the apps menu shows the list and forgets the remembered app. Any thread; two
/// calls before one start count once.
void apps_menu_forget_current_app();
