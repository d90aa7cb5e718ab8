// libcups, opened on first use rather than linked: the library and what it
// brings (TLS, Kerberos, Avahi) take a noticeable part of a start, and a
// start can load it on a helper thread while the windows are built.
#pragma once

#include <cups/cups.h>

#include <string>

#define MX_CUPS_FUNCTIONS(X)                                                                                  \
    X(cupsAddOption) X(cupsCancelJob2) X(cupsCreateJob) X(cupsDoRequest) X(cupsEncryption)                 \
    X(cupsFinishDocument) X(cupsFreeDests) X(cupsFreeOptions) X(cupsGetFd) X(cupsGetNamedDest)              \
    X(cupsLastError) X(cupsLastErrorString) X(cupsServer) X(cupsStartDocument) X(cupsUser)                  \
    X(cupsWriteRequestData) X(httpAssembleURIf) X(httpClose) X(httpConnect2) X(ippAddInteger)               \
    X(ippAddString) X(ippAddStrings) X(ippDelete) X(ippFindAttribute) X(ippFirstAttribute) X(ippGetBoolean) \
    X(ippGetCount) X(ippGetGroupTag) X(ippGetInteger) X(ippGetName) X(ippGetResolution) X(ippGetString)     \
    X(ippGetValueTag) X(ippNewRequest) X(ippNextAttribute) X(ippPort) X(pwgMediaForPWG) X(pwgMediaForSize)

// The functions of libcups the program calls, under their own names.
struct CupsLibrary {
#define MX_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    MX_CUPS_FUNCTIONS(MX_CUPS_MEMBER)
#undef MX_CUPS_MEMBER
};

// The library, loaded on the first call (waiting for a load that a helper
// thread has begun). A program without a usable libcups ends with a message,
// as it did when the dynamic loader could not find it.
const CupsLibrary& Cups();

// Starts loading libcups on a helper thread, once; the thread is joined when
// the program ends.
void PreloadCupsLibrary();

// A connection to the spooler the client library is set to (its server,
// port and encryption), waiting at most `timeoutMs` for it; null when it
// cannot be made (cupsLastErrorString says why).
http_t* ConnectToSpooler(int timeoutMs);

// The IPP address of a queue of the spooler ("ipp://localhost/printers/<name>").
std::string PrinterUri(const std::string& name);
