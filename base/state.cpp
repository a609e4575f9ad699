// The global state record, its initial values and the working buffers.
#include "base/state.h"

#include "base/ids.h"

// Initial values: Type 1 mode, run minimised, normal files for the macro
// list, and drives and subdirectories only for the directory list.
static const APPSTATE INITIAL_STATE = {
    0,    NULL, IDM_TYPE1, 0, 0, 0, 1, DDL_READWRITE, DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY,
    NULL, 0,    0,         0, 0, 0};

APPSTATE AppState = INITIAL_STATE;

LPSTR fileName;
LPSTR fileSpec;
LPSTR portName;
LPSTR textA;
LPSTR textB;

void ResetAppState(void) {
  AppState = INITIAL_STATE;
  fileName = fileSpec = portName = textA = textB = NULL;
}

int AllocWorkBuffers(void) {
  AppState.WorkBuffers = LocalAlloc(LPTR, WORKBUFFERS_SIZE);
  if (!AppState.WorkBuffers) return -1;
  LPSTR block = (LPSTR)AppState.WorkBuffers;
  fileName = block;
  fileSpec = fileName + FILENAME_SIZE;
  portName = fileSpec + FILESPEC_SIZE;
  textA = portName + PORTNAME_SIZE;
  textB = textA + TEXTA_SIZE;
  return 1;
}

void FreeWorkBuffers(void) {
  if (AppState.WorkBuffers) LocalFree(AppState.WorkBuffers);
  AppState.WorkBuffers = NULL;
  fileName = fileSpec = portName = textA = textB = NULL;
}
