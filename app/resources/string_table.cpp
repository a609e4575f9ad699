// The string table. IDS_EXITSERVER is filled in at start-up, once the
// exitserver password is known (install.cpp).
#include "app/app_resources.h"
#include "base/ids.h"

// Holds the program's messages, each under the number by which LoadString finds it. The texts are
// fixed except IDS_EXITSERVER, whose entry points at this buffer; InstallResources writes the line
// into it before handing the table to the platform. wsprintf does not check the size, so
// EXITSERVER_SIZE must cover 28 fixed characters, a password of PASSWORD_MAX and the terminator.
char exitServerText[EXITSERVER_SIZE];

// Many texts are formats, so their % fields must keep their number, order and type to match the
// arguments. Some entries are keyed by a menu command's IDM_ number, so IDS_ and IDM_ numbers must
// not overlap. For IDM_TYPE1 and IDM_MACRO the text is a file pattern, not a message.
const STRINGRESOURCE STRING_TABLE[] = {
    {IDS_CANCELNOTE, "Downloading will be canceled after current font has been downloaded"},
    {IDS_CANCELTITLE, "Cancel Downloading"},
    {IDS_APPNAME, "Pagelark"},
    {IDS_NOTRECEIVING, "Printer is not receiving characters"},
    {IDS_DEVICES, "devices"},
    {IDS_DOWNLOADING, "Downloading %s"},
    {IDS_EXITSERVER, exitServerText},
    {IDS_NOFONTS, "No Fonts Selected"},
    {IDS_NOACCESS, "Can't access printer"},
    {IDS_PRINTERS, "&Printers"},
    {IDS_ABOUTTITLE, "About Pagelark"},
    {IDS_ABOUTTEXT,
     "Pagelark is a\nSoft Font Downloader\nfor Postscript Printers\n\nv1.0 -- March 1992"},
    {IDS_NOMEMORY, "Not enough memory"},
    {IDS_NOPRINTER, "No printer configured"},
    {IDS_PORTTARGET, "%s at %s"},
    {IDS_BYTESLOST, "Not every byte reached the printer"},
    {IDS_NOTSENT, "%lu of %lu files were not sent:"},
    {IDS_NOTOPENED, "cannot be opened"},
    {IDS_NOTAFONT, "not a Type 1 font"},
    {IDS_SENTCOUNT, "%u of %u files sent"},
    {IDS_CANCELLED, "cancelled"},
    {IDS_NODIRECTORY, "Cannot enter %s: %s"},
    {IDS_SERVERSTALL, "The print server is not answering"},
    {IDS_QUEUEDAS, "queued as %s"},
    {IDS_JOBNOTDONE, "the print server did not complete its job"},
    {IDS_NOTCLAIMED, "not the kind of font its name says"},
    {IDS_UNREADABLE, "not a font the reader can parse"},
    {IDS_CIDKEYED, "a CID-keyed font, which is not sent"},
    {IDS_TOOBIG, "more than a printer can hold"},
    {IDS_SAMPLELINE, "(%s) cvn (%s) (%s) PrintSample\r\n"},
    {IDM_SAMPLE, "Printing Sample"},
    {IDS_NOWAYBACK, "The printer cannot be asked: nothing comes back from %s"},
    {IDS_NOANSWER, "The printer cannot be asked: %s gave no answer"},
    {IDS_PRINTERFONTSITEM, "Printer &Fonts..."},
    {IDS_PRINTERFONTSTITLE, "Printer Fonts"},
    {IDS_HELDPRODUCT, "%s, version %s"},
    {IDS_HELDREVISION, "%s, version %s, revision %s"},
    {IDS_FREEMEMORY, "Free memory: %lu bytes"},
    {IDS_INMEMORY, "In memory (%d):"},
    {IDS_ONDISK, "On disk (%d):"},
    {IDS_MEMORYWARNING,
     "The selected fonts take %lu bytes, more than the %lu bytes the printer had free when "
     "last asked. Download them anyway?"},
    {IDS_PASSWORDFOR, "The print server %s asks for the password of %s:"},
    {IDM_PRINTERFONTS, "Asking Printer"},
    {IDM_PSHEADER, "Downloading PS Header"},
    {IDM_INITPRINTER, "Initializing Printer"},
    {IDM_FONTLIST, "Printing Font List"},
    {IDM_TYPE1, "*.PFB"},
    {IDM_MACRO, "*.PS"},
};

// Counted from the table, so a new entry needs no change here.
const int STRING_COUNT = sizeof(STRING_TABLE) / sizeof(STRING_TABLE[0]);
