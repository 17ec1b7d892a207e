// Resource-script helpers of Pocket PC programs: the menu-bar resource type
// (its data is 16-bit words, as RCDATA holds them: the menu's id, the
// button count, then seven words per button: image, command, state, style,
// string id, 0, submenu index) and the values its buttons use.
#pragma once

#ifdef RC_INVOKED
#define SHMENUBAR RCDATA
#endif

// The resource compiler takes only plain numbers in RCDATA, so scripts see
// the same 16-bit word unsigned.
#ifdef RC_INVOKED
#define I_IMAGENONE 0xFFFE
#else
#define I_IMAGENONE (-2)
#endif
#define NOMENU 0xFFFF
#define IDS_SHNEW 1
#define IDM_SHAREDNEW 10
#define IDM_SHAREDNEWDEFAULT 11

#ifdef IDC_STATIC
#undef IDC_STATIC
#endif
#define IDC_STATIC (-1)
