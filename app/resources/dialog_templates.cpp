// Dialog templates: the main window, the About box, the cancel box, the
// Printer Fonts box, the path line and the print server's password box.
// Positions and sizes are dialog units.
#include "app/app_resources.h"
#include "base/ids.h"

// Lays out the program's windows as constant data. Each window has an array of controls, giving
// class, text, number, style, position and size, and DIALOG_TABLE joins that array to the window's
// name, style, place, title and font. InstallResources passes the table and its count to the
// platform, so a new window needs both an array and a table entry. This macro holds the two styles
// that every control shares.
#define CHILD (WS_CHILD | WS_VISIBLE)
// The usual Windows number for fixed labels and frames that are not looked up; several controls
// may share it.
#define NO_ID (-1)
// The three untitled group boxes carry the number of the path text, which
// stands before them, so that a look-up of that number finds the text.
#define FRAME_ID IDC_PATH

// The order is also the order of the Tab key: Ok, Cancel, fonts, directories. Only the font list
// allows several choices. Texts are placed to fit their frames: "Fonts Selected:" runs from 86 to
// 142, where the count begins, and the count ends at 152, inside the frame's edge at 156.
static const DIALOGITEMRESOURCE MAIN_ITEMS[] = {
    {"BUTTON", "&Ok", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 20, 151, 40, 14},
    {"BUTTON", "&Cancel", IDCANCEL, CHILD | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 99, 151, 40, 14},
    {"LISTBOX", "", IDC_FONTLIST,
     CHILD | LBS_SORT | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER |
         WS_TABSTOP,
     60, 56, 96, 93},
    {"LISTBOX", "", IDC_DIRLIST,
     CHILD | LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 56, 44, 93},
    {"STATIC", "", IDC_STATUS, CHILD | SS_LEFT, 10, 12, 142, 8},
    {"STATIC", "", IDC_PRINTER, CHILD | SS_LEFT, 10, 26, 142, 8},
    {"STATIC", "", IDC_PATH, CHILD | SS_LEFT, 10, 40, 67, 8},
    {"STATIC", "Fonts Selected:", NO_ID, CHILD | SS_LEFT, 86, 40, 56, 8},
    {"STATIC", "", IDC_COUNT, CHILD | SS_LEFT, 142, 40, 10, 8},
    {"BUTTON", "Status", NO_ID, CHILD | BS_GROUPBOX, 6, 2, 150, 21},
    {"BUTTON", "", FRAME_ID, CHILD | BS_GROUPBOX, 6, 18, 150, 19},
    {"BUTTON", "", FRAME_ID, CHILD | BS_GROUPBOX, 6, 33, 74, 19},
    {"BUTTON", "", FRAME_ID, CHILD | BS_GROUPBOX, 80, 33, 76, 19},
};

static const DIALOGITEMRESOURCE ABOUT_ITEMS[] = {
    {"STATIC", "", IDC_ABOUTTEXT, CHILD | SS_CENTER, 22, 6, 100, 55},
    {"BUTTON", "&Ok", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 54, 120, 40, 14},
};

// The text has room for three lines of 8 units, and SS_CENTER wraps it at words. The buttons leave
// 11 units free on either side of the 118.
static const DIALOGITEMRESOURCE CANCEL_ITEMS[] = {
    {"STATIC", "", IDC_CANCELTEXT, CHILD | SS_CENTER, 11, 6, 96, 24},
    {"BUTTON", "&Ok", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 11, 40, 40, 14},
    {"BUTTON", "&Cancel", IDCANCEL, CHILD | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 67, 40, 40, 14},
};

// Without LBS_SORT, unlike the main window's lists, the lines stay in the order they are added.
static const DIALOGITEMRESOURCE PRINTERFONTS_ITEMS[] = {
    {"STATIC", "", IDC_HOLDSPRODUCT, CHILD | SS_LEFT, 6, 6, 138, 8},
    {"STATIC", "", IDC_HOLDSMEMORY, CHILD | SS_LEFT, 6, 16, 138, 8},
    {"LISTBOX", "", IDC_HOLDSFONTS, CHILD | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 28, 138, 96},
    {"BUTTON", "&Ok", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 55, 128, 40, 14},
};

// There are no buttons, so the second line names the keys. ES_AUTOHSCROLL lets a path grow longer
// than the field.
static const DIALOGITEMRESOURCE PATH_ITEMS[] = {
    {"EDIT", "", IDC_PATHEDIT, CHILD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 4, 4, 292, 12},
    {"STATIC", "Enter changes to it, Tab completes a name, Esc closes", NO_ID, CHILD | SS_LEFT, 8,
     18, 284, 8},
};

// ES_PASSWORD hides the characters as they are typed. The text above the field is 16 units high,
// enough for two lines.
static const DIALOGITEMRESOURCE PASSWORD_ITEMS[] = {
    {"STATIC", "", IDC_PASSWORDUSER, CHILD | SS_LEFT, 8, 4, 184, 16},
    {"EDIT", "", IDC_PASSWORDEDIT,
     CHILD | ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 4, 22, 192, 12},
    {"BUTTON", "&Ok", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 44, 38, 40, 14},
    {"BUTTON", "&Cancel", IDCANCEL, CHILD | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 116, 38, 40, 14},
};

// Works only on a real array; a pointer would compile and give a wrong count.
#define COUNT(items) (int)(sizeof(items) / sizeof((items)[0]))

// Only the main window fills the two columns before the title, and the boxes leave them NULL.
// AboutBox has no WS_SYSMENU, so it shows no close box.
const DIALOGRESOURCE DIALOG_TABLE[] = {
    {"Pagelark",
     WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_ABSALIGN, 149, 119,
     161, 169, "Pagelark", "Pagelark", "Pagelark", "Helv", 8, MAIN_ITEMS, COUNT(MAIN_ITEMS)},
    {"AboutBox", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 12, 18, 142, 140, NULL, NULL, "", "Helv", 8,
     ABOUT_ITEMS, COUNT(ABOUT_ITEMS)},
    {"CancelBox", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 19, 30, 118, 58, NULL, NULL,
     "", "Helv", 8, CANCEL_ITEMS, COUNT(CANCEL_ITEMS)},
    {"PrinterFontsBox", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 5, 10, 150, 148, NULL,
     NULL, "", "Helv", 8, PRINTERFONTS_ITEMS, COUNT(PRINTERFONTS_ITEMS)},
    {"PathBox", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 300, 28, NULL, NULL,
     "Change Directory", "Helv", 8, PATH_ITEMS, COUNT(PATH_ITEMS)},
    {"PasswordBox", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 200, 56, NULL, NULL,
     "Print Server Password", "Helv", 8, PASSWORD_ITEMS, COUNT(PASSWORD_ITEMS)},
};

// Follows the table by itself when an entry is added.
const int DIALOG_COUNT = COUNT(DIALOG_TABLE);
