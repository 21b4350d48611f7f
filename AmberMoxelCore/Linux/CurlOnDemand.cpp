// The libcurl functions the program calls, loaded with the first of them. libcurl brings a TLS
// stack or two, Kerberos, LDAP and SSH with it, and some of them set themselves up as they load:
// a program that makes no request (most of the time at rest) maps none of that. Each function
// here passes its arguments on to the library's own; when the library cannot be loaded each
// answers as curl does when it cannot start (no handle, CURLE_FAILED_INIT), and the reason is
// logged once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

#include "Platform/Log.h"

namespace {

// One typed pointer for each libcurl function used here. dlsym returns a bare address, so nothing
// checks these types against the library: a signature that differs from curl's own header compiles
// and then fails at the call. The variadic members must stay variadic, since calling such a
// function through a fixed-argument type is undefined.
struct CurlFunctions {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyPause)(CURL*, int) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    CURLM* (*multiInit)() = nullptr;
    CURLMcode (*multiCleanup)(CURLM*) = nullptr;
    CURLMcode (*multiAddHandle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multiPerform)(CURLM*, int*) = nullptr;
    CURLMcode (*multiPoll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMcode (*multiWakeup)(CURLM*) = nullptr;
    CURLMsg* (*multiInfoRead)(CURLM*, int*) = nullptr;
    CURLSH* (*shareInit)() = nullptr;
    CURLSHcode (*shareCleanup)(CURLSH*) = nullptr;
    CURLSHcode (*shareSetopt)(CURLSH*, CURLSHoption, ...) = nullptr;
    struct curl_slist* (*slistAppend)(struct curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(struct curl_slist*) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*urlCleanup)(CURLU*) = nullptr;
    CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    CURLUcode (*urlGet)(CURLU*, CURLUPart, char**, unsigned int) = nullptr;
    void (*freeMemory)(void*) = nullptr;
};

// The library's functions, all of them or none.
const CurlFunctions* curlFunctions() {
    // These are written inside call_once and read after it. Threads that arrive during the load
    // wait there, and its return makes the writes visible to them, so no further lock is needed.
    static CurlFunctions functions;
    static bool complete = false;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW brings out an unresolved dependency here, as a failed load, instead of at a
        // later call. The handle is never closed, because the stored addresses must stay valid as
        // long as the program runs.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = ::dlerror();
            moxel::Log::error("HTTP", std::string("libcurl could not be loaded: ") + (reason ? reason : "no reason given"));
            // Leaving the lambda normally counts as done for call_once, so a failed load is not
            // tried again and the message is not repeated.
            return;
        }
        std::string missing;
        // Casts the address to the member's own pointer type. A missing name is collected instead
        // of ending the search, so one log line lists them all, as in "curl_multi_poll,
        // curl_multi_wakeup".
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
        };
        // Filled aside and copied to the static table once nothing is missing, so a partly filled
        // table is never handed out.
        CurlFunctions f;
        find(f.globalInit, "curl_global_init");
        find(f.easyInit, "curl_easy_init");
        find(f.easyCleanup, "curl_easy_cleanup");
        find(f.easySetopt, "curl_easy_setopt");
        find(f.easyGetinfo, "curl_easy_getinfo");
        find(f.easyPerform, "curl_easy_perform");
        find(f.easyPause, "curl_easy_pause");
        find(f.easyStrerror, "curl_easy_strerror");
        find(f.multiInit, "curl_multi_init");
        find(f.multiCleanup, "curl_multi_cleanup");
        find(f.multiAddHandle, "curl_multi_add_handle");
        find(f.multiRemoveHandle, "curl_multi_remove_handle");
        find(f.multiPerform, "curl_multi_perform");
        find(f.multiPoll, "curl_multi_poll");
        find(f.multiWakeup, "curl_multi_wakeup");
        find(f.multiInfoRead, "curl_multi_info_read");
        find(f.shareInit, "curl_share_init");
        find(f.shareCleanup, "curl_share_cleanup");
        find(f.shareSetopt, "curl_share_setopt");
        find(f.slistAppend, "curl_slist_append");
        find(f.slistFreeAll, "curl_slist_free_all");
        find(f.url, "curl_url");
        find(f.urlCleanup, "curl_url_cleanup");
        find(f.urlSet, "curl_url_set");
        find(f.urlGet, "curl_url_get");
        find(f.freeMemory, "curl_free");
        // A library that lacks even one function counts as not loaded. That is why the wrappers
        // below test the table and not the single pointers.
        if (!missing.empty()) {
            moxel::Log::error("HTTP", "libcurl lacks " + missing);
            return;
        }
        functions = f;
        complete = true;
    });
    return complete ? &functions : nullptr;
}

// A handle only comes from the library, so whoever holds one has it loaded.
const CurlFunctions& loaded() { return *curlFunctions(); }

}  // namespace

extern "C" {

// A function that needs no handle may be the first curl call of the program, so it goes through
// curlFunctions() and must handle a null table. Functions that take a handle test the handle and
// then use loaded().
CURLcode curl_global_init(long flags) {
    const CurlFunctions* f = curlFunctions();
    return f ? f->globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    const CurlFunctions* f = curlFunctions();
    return f ? f->easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    // The null test comes first because loaded() dereferences the table without a check, and a
    // null handle is what curl_easy_init returns when there is no library.
    if (curl) loaded().easyCleanup(curl);
}

// The value's type follows from the option's number: a long, an object's address, a
// function's address or a curl_off_t.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    if (!curl) return CURLE_BAD_FUNCTION_ARGUMENT;
    const CurlFunctions& f = loaded();
    // A variable argument list cannot be passed on as it stands, so the one value is read with its
    // real type and given to the library's variadic function again.
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    // Option numbers are grouped by type in steps of 10000, and the tests must run from the lowest
    // group up. CURLOPT_TIMEOUT_MS (155) is read as a long, CURLOPT_URL (10002) as an object's
    // address, CURLOPT_WRITEFUNCTION (20011) as a function and CURLOPT_MAXFILESIZE_LARGE (30117)
    // as a curl_off_t. Callers must pass exactly that type, so 1L and not 1.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = f.easySetopt(curl, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = f.easySetopt(curl, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = f.easySetopt(curl, option, va_arg(arguments, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = f.easySetopt(curl, option, va_arg(arguments, curl_off_t));
    } else {
        // Blob options take the address of a curl_blob, so they are read like an object's address.
        code = f.easySetopt(curl, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return code;
}

// Every piece of information is written through the address given.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    if (!curl) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list arguments;
    va_start(arguments, info);
    // One void* stands for long*, char** and the rest, as curl itself picks the pointed-to type
    // from `info`. The caller's variable must have that type: a long for CURLINFO_RESPONSE_CODE,
    // for example.
    void* into = va_arg(arguments, void*);
    va_end(arguments);
    return loaded().easyGetinfo(curl, info, into);
}

CURLcode curl_easy_perform(CURL* curl) {
    if (!curl) return CURLE_BAD_FUNCTION_ARGUMENT;
    return loaded().easyPerform(curl);
}

CURLcode curl_easy_pause(CURL* curl, int bitmask) {
    if (!curl) return CURLE_BAD_FUNCTION_ARGUMENT;
    return loaded().easyPause(curl, bitmask);
}

const char* curl_easy_strerror(CURLcode code) {
    const CurlFunctions* f = curlFunctions();
    // Without the library the same text answers for any code, so a caller that reports
    // CURLE_FAILED_INIT through this function shows the real cause.
    return f ? f->easyStrerror(code) : "the network library (libcurl) could not be loaded";
}

CURLM* curl_multi_init(void) {
    const CurlFunctions* f = curlFunctions();
    return f ? f->multiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    if (!multi) return CURLM_BAD_HANDLE;
    return loaded().multiCleanup(multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    // Only the multi handle is tested here; a null easy handle is left for curl to reject.
    if (!multi) return CURLM_BAD_HANDLE;
    return loaded().multiAddHandle(multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    if (!multi) return CURLM_BAD_HANDLE;
    return loaded().multiRemoveHandle(multi, curl);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    if (!multi) return CURLM_BAD_HANDLE;
    return loaded().multiPerform(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready) {
    if (!multi) return CURLM_BAD_HANDLE;
    return loaded().multiPoll(multi, extra, extraCount, timeoutMs, ready);
}

// curl allows this call from a thread other than the one waiting in curl_multi_poll, and the table
// behind loaded() may be read from any thread.
CURLMcode curl_multi_wakeup(CURLM* multi) {
    if (!multi) return CURLM_BAD_HANDLE;
    return loaded().multiWakeup(multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    // Null is also curl's answer when no message waits, so a reading loop simply ends. `queued` is
    // not written in this case.
    if (!multi) return nullptr;
    return loaded().multiInfoRead(multi, queued);
}

CURLSH* curl_share_init(void) {
    const CurlFunctions* f = curlFunctions();
    return f ? f->shareInit() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    if (!share) return CURLSHE_INVALID;
    return loaded().shareCleanup(share);
}

// The sharing switches take a curl_lock_data, the lock functions their addresses and the user
// data an object's address.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    if (!share) return CURLSHE_INVALID;
    const CurlFunctions& f = loaded();
    va_list arguments;
    va_start(arguments, option);
    CURLSHcode code;
    // Unlike easy options, share options are not numbered by type, so they are told apart by name.
    // An enum value travels through variable arguments as an int. A further option whose value is
    // not an object's address needs its own case.
    switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE: code = f.shareSetopt(share, option, va_arg(arguments, int)); break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC: code = f.shareSetopt(share, option, va_arg(arguments, void (*)())); break;
    default: code = f.shareSetopt(share, option, va_arg(arguments, void*)); break;
    }
    va_end(arguments);
    return code;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data) {
    const CurlFunctions* f = curlFunctions();
    // On null the old list, if there is one, is unchanged and still the caller's to free, so the
    // result should not overwrite the sole pointer to it.
    return f ? f->slistAppend(list, data) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (list) loaded().slistFreeAll(list);
}

CURLU* curl_url(void) {
    const CurlFunctions* f = curlFunctions();
    return f ? f->url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    if (handle) loaded().urlCleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    if (!handle) return CURLUE_BAD_HANDLE;
    return loaded().urlSet(handle, what, part, flags);
}

// On success the string in `part` belongs to the caller, who releases it with curl_free. With a
// null handle `part` is not written, so callers should set it to null beforehand.
CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    if (!handle) return CURLUE_BAD_HANDLE;
    return loaded().urlGet(handle, what, part, flags);
}

void curl_free(void* p) {
    // Memory that curl allocated has to go back through the library's own release function.
    if (p) loaded().freeMemory(p);
}

}  // extern "C"
