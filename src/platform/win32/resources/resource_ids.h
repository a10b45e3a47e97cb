// Resource ids shared by the resource scripts and the shell.
#pragma once

#define QM_IDI_LOGO 101        // tray icon, 16 and 32 pixels
#define QM_IDB_MENU_ICONS 102  // nine 16-pixel menu images side by side, 32-bit with alpha
