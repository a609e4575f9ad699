// The menu bar of the main window, and its keys. "&About" starts with a backspace so that
// it stands at the right end of the bar.
#include "app/app_resources.h"
#include "base/ids.h"

static const MENUITEMRESOURCE MAIN_MENU_ITEMS[] = {
    {MF_POPUP, 0, "&Special"},
    {MF_STRING, IDM_PSHEADER, "&Download PS Header"},
    {MF_STRING, IDM_INITPRINTER, "&Initialize Printer"},
    {MF_STRING, IDM_SAMPLE, "&Print Sample"},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING | MF_CHECKED, IDM_TYPE1, "Type &1 Fonts"},
    {MF_STRING, IDM_MACRO, "&Macro Files"},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING | MF_END, IDM_RUNMODE, "&Run Windowed"},
    {MF_STRING | MF_END, IDM_ABOUT, "\b&About"},
};

// The keys of the main window's commands that no menu item names.
const ACCEL MAIN_ACCELERATORS[] = {
    {FVIRTKEY | FCONTROL, 'L', IDM_PATHLINE},
    {0, '/', IDM_PATHLINE},
};
const int MAIN_ACCELERATOR_COUNT = sizeof(MAIN_ACCELERATORS) / sizeof(MAIN_ACCELERATORS[0]);

const MENURESOURCE MENU_TABLE[] = {
    {"Pagelark", MAIN_MENU_ITEMS, sizeof(MAIN_MENU_ITEMS) / sizeof(MAIN_MENU_ITEMS[0])},
};

const int MENU_COUNT = sizeof(MENU_TABLE) / sizeof(MENU_TABLE[0]);
