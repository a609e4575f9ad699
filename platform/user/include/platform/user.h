// USER-style services: window classes and windows, the message queue,
// dialogs and controls, menus, cursors and message boxes.
#pragma once

#include "platform/wintypes.h"

// ---- Messages --------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_WININICHANGE 0x001A
#ifndef WM_COMMNOTIFY
#define WM_COMMNOTIFY 0x0044  // a port's events (platform/comm.h)
#endif
#define WM_SETCURSOR 0x0020
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSEWHEEL 0x020A
#define WM_USER 0x0400

// System commands (wParam of WM_SYSCOMMAND).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// wParam of WM_SIZE.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// Key state flags carried in the lParam of key messages and in mouse wParam.
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG *LPMSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Key messages: wParam the virtual key; lParam MK_SHIFT and MK_CONTROL in
// its low bits and the typed character in bits 16 to 23. F10 and keys with
// Alt come as WM_SYSKEYDOWN.
// GetMessage sleeps until a message arrives. PeekMessage never waits: with
// an empty queue it lets the front end collect input for a few
// milliseconds at most. WM_QUIT is delivered only by GetMessage, after
// every queued message. Messages posted by another copy of the program
// (through a FindWindow proxy) are delivered only by GetMessage called
// outside every window procedure and modal box: the idle main loop.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);

// ---- Classes and windows -----------------------------------------------------
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define COLOR_WINDOW 5
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

#define DLGWINDOWEXTRA 30

struct WNDCLASS {
  UINT style;
  WINDOWPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_CAPTION 0x00C00000L
#define WS_VSCROLL 0x00200000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define DS_MODALFRAME 0x0080L
#define DS_ABSALIGN 0x0001L

// Button styles.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_GROUPBOX 0x00000007L

// Edit styles, messages and notifications. A single-line edit: typed
// characters go in at the caret (control characters never), Backspace,
// Delete, Left, Right, Home and End edit and move. Without ES_AUTOHSCROLL
// the text is no longer than the control shows; ES_PASSWORD shows each
// character as '*' and wipes the text when it is replaced or destroyed.
// WM_SETTEXT puts the caret at the end, and is not held to the limit.
#define ES_LEFT 0x0000L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L

// lParam: MAKELPARAM(start, end) of the selection, end the caret; a value
// past the text's end means its end.
#define EM_GETSEL 0x0400  // MAKELONG(start, end) of the selection
#define EM_SETSEL 0x0401
// wParam: the most characters the user may type, 0 for the default 30000.
#define EM_LIMITTEXT 0x0415
#define EN_CHANGE 0x0300

// WM_GETDLGCODE: the keys a control keeps from the dialog manager.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTCHARS 0x0080

// Static styles.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L

// List box styles, messages and notifications.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_STANDARD 0x00A00003L

#define LB_ADDSTRING 0x0401
#define LB_INSERTSTRING 0x0402
#define LB_DELETESTRING 0x0403
#define LB_RESETCONTENT 0x0405
#define LB_SETSEL 0x0406
#define LB_SETCURSEL 0x0407
#define LB_GETSEL 0x0408
#define LB_GETCURSEL 0x0409
#define LB_GETTEXT 0x040A
#define LB_GETTEXTLEN 0x040B
#define LB_GETCOUNT 0x040C
#define LB_GETTOPINDEX 0x040F
#define LB_GETSELCOUNT 0x0411
#define LB_GETSELITEMS 0x0412  // lParam: an array of wParam 32-bit (int) entries
#define LB_SETTOPINDEX 0x0418
#define LB_GETITEMDATA 0x041A
#define LB_SETITEMDATA 0x041B
#define LB_SETCARETINDEX 0x041F
#define LB_GETCARETINDEX 0x0420
// This platform's own: lParam is the entry's note (wParam: the index), a
// detail the status line shows beside the entry's text while the entry has
// the caret, and a list wide enough in a column after the texts.
#define LB_SETITEMNOTE 0x04A0
#define LB_ERR (-1)

#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define BN_CLICKED 0

// Dialog command identifiers.
#define IDOK 1
#define IDCANCEL 2
#define IDRETRY 4

// Show commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

BOOL RegisterClass(const WNDCLASS *wc);
// Subclassing: GWLP_WNDPROC swaps a window's procedure (the old one
// returned); the new one passes what it leaves to the old through
// CallWindowProc.
typedef intptr_t LONG_PTR;
#define GWLP_WNDPROC (-4)
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProc(WINDOWPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Finds a top-level window of the class, in this process or, for a window
// of a copy of the program that this user already runs, a proxy handle
// through which IsIconic, OpenIcon, BringWindowToTop and PostMessage
// reach that copy.
HWND FindWindow(LPCSTR className, LPCSTR windowName);
// The thread that made the window, and in *processId (when given) its
// process: for a proxy, the process of the other copy.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL CloseWindow(HWND hwnd);  // minimises
BOOL IsIconic(HWND hwnd);
// A maximised window fills the desktop, whatever its size; it stays so
// across changes of the desktop's size until it is restored.
BOOL IsZoomed(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // previous state was disabled
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
HWND GetParent(HWND hwnd);
// The topmost shown window that hwnd owns (its open box), else hwnd itself.
HWND GetLastActivePopup(HWND hwnd);
void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
void UpdateWindow(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int offset);
WORD SetWindowWord(HWND hwnd, int offset, WORD value);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
void MessageBeep(UINT type);
// The progress of a window's job, as a desktop's task bar shows it: done of
// total (bytes); 0, 0 clears it. The desktop works out the rate and the time
// left from when the progress began.
void SetProgress(HWND hwnd, DWORD done, DWORD total);
// A line the desktop shows for the window in place of a progress, such as
// the outcome of its last job, or during a progress in place of its rate
// and time left (the printer takes nothing); NULL or "" clears it.
void SetProgressText(HWND hwnd, LPCSTR text);

// ---- Dialogs -------------------------------------------------------------------
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DIALOGPROC proc);
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DIALOGPROC proc);
BOOL EndDialog(HWND dialog, int result);
DIALOGPROC MakeProcInstance(DIALOGPROC proc, HINSTANCE instance);
void FreeProcInstance(DIALOGPROC proc);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
// Not of the SDK: the one pump. Dispatches every queued message and returns
// once the queue is empty; each message is offered first to the keyboard
// handling of dialog, or of its own top-level window when dialog is 0.
void DispatchQueuedMessages(HWND dialog);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0005
#define MB_ICONEXCLAMATION 0x0030
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// Directory lists over the DOS directory search (attributes: 0x0010
// subdirectories, 0x4000 drives, 0x8000 exclusive).
#define DDL_READWRITE 0x0000
#define DDL_DIRECTORY 0x0010
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000
// FALSE, with the lists as they were and the system's error for
// GetLastError, when the directory spec names cannot be entered and read.
int DlgDirList(HWND dialog, LPSTR spec, int listId, int pathTextId, UINT attributes);
// Writes the selection as a prefix for a pattern ("name/", "../", "/",
// "~/") or a file's name: at most 52 bytes with the NUL.
BOOL DlgDirSelect(HWND dialog, LPSTR out, int listId);

// ---- Accelerators ----------------------------------------------------------
// A key that gives a command: with FVIRTKEY, key is a virtual key taken
// from WM_KEYDOWN (WM_SYSKEYDOWN with FALT) with exactly the FSHIFT and
// FCONTROL given; without it, a character taken from WM_CHAR.
#define FVIRTKEY 0x01
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
typedef HANDLE HACCEL;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
HACCEL CreateAcceleratorTable(const ACCEL *entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key message for hwnd or its controls that the table names becomes
// WM_COMMAND cmd (lParam MAKELPARAM(0, 1)) sent to hwnd, while hwnd's
// window is enabled: TRUE, and the message is not to be dispatched.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);

// ---- Menus -----------------------------------------------------------------------
#define MF_INSERT 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_HELP 0x4000

HMENU GetMenu(HWND hwnd);
HMENU GetSubMenu(HMENU menu, int position);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
HMENU CreatePopupMenu(void);
BOOL DestroyMenu(HMENU menu);
// For MF_POPUP, id is the popup's handle.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR text);
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR text);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags);   // previous state, -1
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);  // previous state, -1
UINT GetMenuState(HMENU menu, UINT item, UINT flags);    // 0xFFFF if none
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
void DrawMenuBar(HWND hwnd);

// ---- Console control -----------------------------------------------------
#define CTRL_C_EVENT 0
#define CTRL_CLOSE_EVENT 2
#define CTRL_SHUTDOWN_EVENT 6
// TRUE when it took the event; FALSE lets the signal end the process.
typedef BOOL (*PHANDLER_ROUTINE)(DWORD ctrlType);
// For a program without a window: Ctrl+C (SIGINT), SIGHUP and SIGTERM call
// routine on the program's thread from its next wait in the platform,
// instead of ending the process. One routine at a time; add FALSE removes
// it.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add);
