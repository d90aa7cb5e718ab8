#include "platform/cups/cups_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

CupsLibrary g_library;
std::once_flag g_loaded;

void Load()
{
    // RTLD_NOW: every symbol is bound here (on the helper thread when
    // preloaded), not at the first calls of the print code.
    void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    const char* missing = nullptr;
    if (handle) {
#define MX_CUPS_RESOLVE(name)                                                         \
    g_library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));      \
    if (!g_library.name && !missing)                                                  \
        missing = #name;
        MX_CUPS_FUNCTIONS(MX_CUPS_RESOLVE)
#undef MX_CUPS_RESOLVE
    }
    if (!handle || missing) {
        std::fprintf(stderr, "mervantix: libcups.so.2 cannot be used: %s\n", handle ? missing : ::dlerror());
        std::abort();
    }
}

}  // namespace

const CupsLibrary& Cups()
{
    std::call_once(g_loaded, Load);
    return g_library;
}

void PreloadCupsLibrary()
{
    static std::jthread preloader;  // joined as the program ends
    static std::once_flag started;
    std::call_once(started, [] { preloader = std::jthread([] { Cups(); }); });
}

http_t* ConnectToSpooler(int timeoutMs)
{
    const CupsLibrary& cups = Cups();
    return cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                             timeoutMs, nullptr);
}

std::string PrinterUri(const std::string& name)
{
    char uri[HTTP_MAX_URI];
    Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                            name.c_str());
    return uri;
}
