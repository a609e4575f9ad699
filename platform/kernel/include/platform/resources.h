// The resource data a program hands to the platform: its string table,
// menus, dialog templates, icons and resources of named types (such as
// "TEXT"). The platform looks them up by instance, as the loader found them
// in an executable.
#pragma once

#include "platform/wintypes.h"

struct STRINGRESOURCE {
  UINT id;
  LPCSTR text;
};

// A menu resource is a flat list in resource order: an item with MF_POPUP
// opens a popup whose items follow it; the last item of each level carries
// MF_END.
struct MENUITEMRESOURCE {
  UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_END ...
  UINT id;
  LPCSTR text;
};

struct MENURESOURCE {
  LPCSTR name;
  const MENUITEMRESOURCE *items;
  int count;
};

struct DIALOGITEMRESOURCE {
  LPCSTR className;  // "BUTTON", "LISTBOX", "STATIC"
  LPCSTR text;
  int16_t id;
  DWORD style;
  int16_t x, y, cx, cy;  // dialog units, in the dialog's client area
};

struct DIALOGRESOURCE {
  LPCSTR name;
  DWORD style;
  int16_t x, y, cx, cy;  // dialog units
  LPCSTR menuName;       // NULL for none
  LPCSTR className;      // NULL for the standard dialog class
  LPCSTR caption;
  LPCSTR fontName;
  int16_t pointSize;
  const DIALOGITEMRESOURCE *items;
  int count;
};

// An icon as XPM text lines (header, colours, pixel rows).
struct ICONRESOURCE {
  LPCSTR name;
  const char *const *xpm;
  int lineCount;
};

// A resource of a named type; data need not end with a NUL, length counts
// every byte of it.
struct DATARESOURCE {
  LPCSTR type;
  LPCSTR name;
  const char *data;
  DWORD length;
};

struct RESOURCETABLE {
  const STRINGRESOURCE *strings;
  int stringCount;
  const MENURESOURCE *menus;
  int menuCount;
  const DIALOGRESOURCE *dialogs;
  int dialogCount;
  const ICONRESOURCE *icons;
  int iconCount;
  const DATARESOURCE *data;
  int dataCount;
};

// Makes table the resources of instance. The table and everything it points
// to must outlive every use of the instance.
void SetInstanceResources(HINSTANCE instance, const RESOURCETABLE *table);
const RESOURCETABLE *GetInstanceResources(HINSTANCE instance);
const DIALOGRESOURCE *FindDialogResource(HINSTANCE instance, LPCSTR name);
const MENURESOURCE *FindMenuResource(HINSTANCE instance, LPCSTR name);
const ICONRESOURCE *FindIconResource(HINSTANCE instance, LPCSTR name);
