// The program's global state record and its working buffers.
#pragma once

#include "platform/kernel.h"
#include "platform/user.h"

#define WORKBUFFERS_SIZE 208
#define FILENAME_SIZE 96
#define FILESPEC_SIZE 6
#define PORTNAME_SIZE 6
#define TEXTA_SIZE 50
#define TEXTB_SIZE 50

// Bytes per fontNameTable entry: an 8.3 name and its NUL.
#define FONTNAME_ENTRY 13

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
  HLOCAL WorkBuffers;    // WORKBUFFERS_SIZE bytes, from the first show to WM_DESTROY
};

extern APPSTATE AppState;

// The five buffers carved out of WorkBuffers, in this order.
extern LPSTR fileName;
extern LPSTR fileSpec;
extern LPSTR portName;
extern LPSTR textA;
extern LPSTR textB;
