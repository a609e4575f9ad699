// The icon of the main window's class, 32 x 32 in 16 colours.
#include "app/app_resources.h"
#include "pagelark.xpm"

const ICONRESOURCE ICON_TABLE[] = {
    {"Pagelark", pagelark_xpm, sizeof(pagelark_xpm) / sizeof(pagelark_xpm[0])},
};

const int ICON_COUNT = sizeof(ICON_TABLE) / sizeof(ICON_TABLE[0]);
