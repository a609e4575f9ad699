// Command, control and string identifiers shared by every part of the
// program and its resources.
#pragma once

// Commands (wParam of WM_COMMAND). IDOK and IDCANCEL come from the platform.
#define IDC_DIRLIST 11
#define IDC_FONTLIST 12
#define IDM_SAMPLE 31
#define IDM_PSHEADER 32
#define IDM_INITPRINTER 33
#define IDM_FONTLIST 34
// Asks the checked printer what it holds and shows it; also the caption
// string of the query job.
#define IDM_PRINTERFONTS 30
#define IDM_TYPE1 35
#define IDM_MACRO 36
#define IDM_RUNMODE 37
#define IDM_ABOUT 38
// The Printers items are numbered from IDM_PRINTER_FIRST upwards, one for
// each port of every device, with no end: any other command takes a
// number below it.
#define IDM_PRINTER_FIRST 39

// Opens the path line (Ctrl+L or "/" in the main window).
#define IDM_PATHLINE 24

// Controls of the main window and the boxes.
#define IDC_CANCELTEXT 10
#define IDC_COUNT 13
#define IDC_PATH 14
#define IDC_PRINTER 15
#define IDC_STATUS 17
#define IDC_ABOUTTEXT 18
// The Printer Fonts box: the printer's name and version, its free memory
// and its fonts.
#define IDC_HOLDSPRODUCT 21
#define IDC_HOLDSMEMORY 22
#define IDC_HOLDSFONTS 23
// The path line's edit; the password box's line naming the user and the
// server, and its edit.
#define IDC_PATHEDIT 25
#define IDC_PASSWORDUSER 26
#define IDC_PASSWORDEDIT 27

// String table. Strings 31 to 36 share their numbers with the commands
// that load them (job captions, file patterns).
#define IDS_CANCELNOTE 0
#define IDS_CANCELTITLE 1
#define IDS_APPNAME 2
#define IDS_NOTRECEIVING 3
#define IDS_DEVICES 4
#define IDS_DOWNLOADING 5
#define IDS_EXITSERVER 7
#define IDS_NOFONTS 8
#define IDS_NOACCESS 11
#define IDS_PRINTERS 12
#define IDS_ABOUTTITLE 16
#define IDS_ABOUTTEXT 18

// Menu bar positions once "&Printers" has been inserted, and the Close
// item of the system menu.
#define MENUPOS_PRINTERS 0
#define MENUPOS_SPECIAL 1
#define MENUPOS_ABOUT 2
#define SYSMENUPOS_CLOSE 6

// Strings this program adds to the table: memory that cannot be had, and
// the printer line when no printer item gives a port.
#define IDS_NOMEMORY 19
#define IDS_NOPRINTER 20
// Strings of the job path: the port and its target in the stall box, bytes
// the close could not deliver, and the files of a batch that were not sent
// with the reason for each.
#define IDS_PORTTARGET 41
#define IDS_BYTESLOST 42
#define IDS_NOTSENT 43
#define IDS_NOTOPENED 44
#define IDS_NOTAFONT 45
#define IDS_SENTCOUNT 47
#define IDS_CANCELLED 48
// Strings of a print server's queue: a server that stopped answering, a
// file's job by its name, and a job the server did not complete.
#define IDS_SERVERSTALL 61
#define IDS_QUEUEDAS 62
#define IDS_JOBNOTDONE 63
// Why a font of the newer kinds was not sent.
#define IDS_NOTCLAIMED 49
#define IDS_UNREADABLE 50
#define IDS_CIDKEYED 51
#define IDS_TOOBIG 52
// The line of the sample job that prints one font's page.
#define IDS_SAMPLELINE 53
#define IDS_NODIRECTORY 60
// The query job: a printer that cannot be asked, and why.
#define IDS_NOWAYBACK 70
#define IDS_NOANSWER 71
// The Printers menu's item that asks the printer, and its box.
#define IDS_PRINTERFONTSITEM 72
#define IDS_PRINTERFONTSTITLE 73
#define IDS_HELDPRODUCT 74
#define IDS_HELDREVISION 75
#define IDS_FREEMEMORY 76
#define IDS_INMEMORY 77
#define IDS_ONDISK 78
// Fonts larger than the printer's free memory, before a download.
#define IDS_MEMORYWARNING 79
// The password box's line: the user and the print server.
#define IDS_PASSWORDFOR 80
