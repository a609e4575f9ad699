// The program's global state record and its working buffers.
#pragma once

#include "platform/kernel.h"
#include "platform/user.h"

#define WORKBUFFERS_SIZE 248
#define FILENAME_SIZE 96
#define FILESPEC_SIZE 6
#define PORTNAME_SIZE 46  // a port field as whole as an item text keeps it
#define TEXTA_SIZE 50
#define TEXTB_SIZE 50

// Bytes per fontNameTable entry: an 8.3 name and its NUL, then at
// FONTNAME_FACE the face of a collection that the entry stands for (a
// WORD, 0 for any other file).
#define FONTNAME_ENTRY 16
#define FONTNAME_FACE 14
// The file's name on disk, as a font list entry's note gives it, cut to
// DISKNAME_SIZE - 1.
#define DISKNAME_SIZE 256

struct APPSTATE {
  HINSTANCE hInstance;
  HLOCAL fontNameTable;  // N entries of FONTNAME_ENTRY bytes, or NULL
  WORD fileMode;         // IDM_TYPE1 or IDM_MACRO
  WORD printerCmd;       // checked printer item, 0 before the first build
  BOOL cancelRequested;
  BOOL downloadBusy;
  BOOL runMinimized;
  WORD fileListAttr;
  WORD dirListAttr;
  HLOCAL WorkBuffers;  // WORKBUFFERS_SIZE bytes, from the first show to WM_DESTROY
  // Ending the program safely while a job or a modal box runs: a close or
  // quit that arrives then is held in closeRequested and carried out once
  // the job has closed its port and every box is gone.
  BOOL jobRunning;      // a job holds the port (download or built-in job)
  BOOL closeRequested;  // end the program when the job and the boxes are done
  WORD boxDepth;        // modal boxes opened by the program and still open
  HWND hBox;            // the About or cancel box while it is open, else 0
  BOOL cutShort;        // a close ended a download before its last file: exit 1
  // What the checked printer said it holds when it was last asked: a
  // PRINTERHOLDS from the first question to WM_DESTROY, else NULL.
  HLOCAL printerHolds;
  // Jobs that opened their port: the window asks the printer again only
  // after a job that reached it.
  DWORD jobsOpened;
};

extern APPSTATE AppState;

// The five buffers carved out of WorkBuffers, in this order.
extern LPSTR fileName;
extern LPSTR fileSpec;
extern LPSTR portName;
extern LPSTR textA;
extern LPSTR textB;

// Sets AppState to its initial values (start of a run).
void ResetAppState(void);
// Allocates WorkBuffers and carves the five buffers: 1, or -1 when the
// block cannot be had (the buffers stay NULL).
int AllocWorkBuffers(void);
// Frees WorkBuffers; the five buffer names become NULL.
void FreeWorkBuffers(void);
