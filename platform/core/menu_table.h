#pragma once
// Declarative menus and accelerator tables.  The tables in resources/ are data of these types;
// the window builds its menu bar and shortcuts from them.

#include <string>
#include <vector>

namespace platform {

enum MenuFlags : unsigned {
  kMenuPopup = 1u << 0,      // opens a sub-menu; its items follow with depth + 1
  kMenuSeparator = 1u << 1,
  kMenuChecked = 1u << 2,
  kMenuGrayed = 1u << 3,     // shown disabled
  kMenuBreak = 1u << 4,      // starts a new column
};

struct MenuItemDef {
  int depth = 0;       // 0: the menu bar
  int id = 0;          // command id; 0 for popups and separators
  std::string text;    // with '&' before the mnemonic and '\t' before the shortcut hint
  unsigned flags = 0;
};

using MenuTable = std::vector<MenuItemDef>;

// Modifiers of an accelerator.
enum AccelFlags : unsigned { kAccelShift = 1u << 0, kAccelControl = 1u << 1, kAccelAlt = 1u << 2 };

struct AccelDef {
  int key = 0;  // a virtual-key code (keys.h)
  unsigned modifiers = 0;
  int id = 0;   // command id
};

using AccelTable = std::vector<AccelDef>;

}  // namespace platform
