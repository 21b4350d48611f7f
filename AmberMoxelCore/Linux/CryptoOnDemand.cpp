// The OpenSSL functions the program calls, loaded with the first of them: signatures, keys and
// digests are checked when a package, a token or an update comes, and libcrypto's relocations
// alone hold more than a megabyte. Each function passes its arguments on to the library's own.
// When the library cannot be loaded each answers as OpenSSL does when it fails (no object, 0, a
// negative length), so a signature or key is never taken as good, and the reason is logged once.
#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "Platform/Log.h"

namespace {

// The functions whose failure is an empty answer: no object, 0 or nothing.
#define MOXEL_CRYPTO_FUNCTIONS(F)                                                                               \
    F(BIO*, BIO_new_mem_buf, (const void* buf, int len), (buf, len))                                            \
    F(int, BIO_free, (BIO * a), (a))                                                                            \
    F(BIGNUM*, BN_bin2bn, (const unsigned char* s, int len, BIGNUM* ret), (s, len, ret))                        \
    F(int, BN_bn2binpad, (const BIGNUM* a, unsigned char* to, int tolen), (a, to, tolen))                       \
    F(void, BN_free, (BIGNUM * a), (a))                                                                         \
    F(int, BN_is_negative, (const BIGNUM* b), (b))                                                              \
    F(int, BN_num_bits, (const BIGNUM* a), (a))                                                                 \
    F(void, CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))                            \
    F(void, ECDSA_SIG_free, (ECDSA_SIG * sig), (sig))                                                           \
    F(void, ECDSA_SIG_get0, (const ECDSA_SIG* sig, const BIGNUM** pr, const BIGNUM** ps), (sig, pr, ps))        \
    F(ECDSA_SIG*, ECDSA_SIG_new, (void), ())                                                                    \
    F(int, ECDSA_SIG_set0, (ECDSA_SIG * sig, BIGNUM* r, BIGNUM* s), (sig, r, s))                                \
    F(void, ERR_clear_error, (void), ())                                                                        \
    F(int, EVP_Digest, (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, \
                        ENGINE* impl), (data, count, md, size, type, impl))                                     \
    F(int, EVP_DigestFinal_ex, (EVP_MD_CTX * ctx, unsigned char* md, unsigned int* s), (ctx, md, s))            \
    F(int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* impl), (ctx, type, impl))          \
    F(int, EVP_DigestSign, (EVP_MD_CTX * ctx, unsigned char* sigret, size_t* siglen, const unsigned char* tbs,   \
                            size_t tbslen), (ctx, sigret, siglen, tbs, tbslen))                                 \
    F(int, EVP_DigestSignInit, (EVP_MD_CTX * ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,           \
                                EVP_PKEY* pkey), (ctx, pctx, type, e, pkey))                                    \
    F(int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* d, size_t cnt), (ctx, d, cnt))                      \
    F(int, EVP_DigestVerify, (EVP_MD_CTX * ctx, const unsigned char* sigret, size_t siglen,                     \
                              const unsigned char* tbs, size_t tbslen), (ctx, sigret, siglen, tbs, tbslen))     \
    F(int, EVP_DigestVerifyInit, (EVP_MD_CTX * ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,         \
                                  EVP_PKEY* pkey), (ctx, pctx, type, e, pkey))                                  \
    F(void, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))                                                         \
    F(EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())                                                                  \
    F(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))                                                           \
    F(int, EVP_PKEY_get_utf8_string_param, (const EVP_PKEY* pkey, const char* key_name, char* str,              \
                                            size_t max_buf_sz, size_t* out_sz), (pkey, key_name, str, max_buf_sz, out_sz)) \
    F(int, EVP_PKEY_is_a, (const EVP_PKEY* pkey, const char* name), (pkey, name))                               \
    F(EVP_PKEY*, EVP_PKEY_new_raw_public_key, (int type, ENGINE* e, const unsigned char* pub, size_t len),       \
      (type, e, pub, len))                                                                                      \
    F(const EVP_MD*, EVP_sha256, (void), ())                                                                    \
    F(unsigned char*, HMAC, (const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data,      \
                             size_t data_len, unsigned char* md, unsigned int* md_len),                         \
      (evp_md, key, key_len, data, data_len, md, md_len))                                                       \
    F(void, OPENSSL_cleanse, (void* ptr, size_t len), (ptr, len))                                               \
    F(EVP_PKEY*, PEM_read_bio_PUBKEY, (BIO * bp, EVP_PKEY** x, pem_password_cb* cb, void* u), (bp, x, cb, u))   \
    F(EVP_PKEY*, PEM_read_bio_PrivateKey, (BIO * bp, EVP_PKEY** x, pem_password_cb* cb, void* u), (bp, x, cb, u)) \
    F(int, SHA256_Init, (SHA256_CTX * c), (c))                                                                  \
    F(int, SHA256_Update, (SHA256_CTX * c, const void* data, size_t len), (c, data, len))                       \
    F(int, SHA256_Final, (unsigned char* md, SHA256_CTX* c), (md, c))                                           \
    F(ECDSA_SIG*, d2i_ECDSA_SIG, (ECDSA_SIG * *sig, const unsigned char** pp, long len), (sig, pp, len))        \
    F(EVP_PKEY*, d2i_PUBKEY, (EVP_PKEY * *a, const unsigned char** pp, long length), (a, pp, length))

// The functions whose failure is a negative length.
#define MOXEL_CRYPTO_LENGTHS(F)                                                                                 \
    F(int, i2d_ECDSA_SIG, (const ECDSA_SIG* sig, unsigned char** pp), (sig, pp))                                \
    F(int, i2d_PUBKEY, (const EVP_PKEY* a, unsigned char** pp), (a, pp))

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// One pointer for each row of the two lists, with the type of the function it stands for. The same
// rows also make the lookups in crypto and the forwarders below, so adding a row to a list is
// enough to add a function in all three places.
struct CryptoFunctions {
#define MOXEL_CRYPTO_POINTER(result, name, parameters, arguments) result(*name) parameters = nullptr;
    MOXEL_CRYPTO_FUNCTIONS(MOXEL_CRYPTO_POINTER)
    MOXEL_CRYPTO_LENGTHS(MOXEL_CRYPTO_POINTER)
#undef MOXEL_CRYPTO_POINTER
};

// The library's functions, all of them or none.
const CryptoFunctions* crypto() {
    // Handed out by address and written only inside the call_once below. Threads that arrive
    // during the first load wait for it, and call_once makes its writes visible to them, so the
    // table and complete can be read afterwards without a lock.
    static CryptoFunctions functions;
    static bool complete = false;
    static std::once_flag once;
    // The early returns below count as a finished run, so a failed load is not tried again:
    // complete stays false and later calls get a null table until the process ends.
    std::call_once(once, [] {
        // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load and
        // not some later call. RTLD_LOCAL keeps its names out of the global scope, and the lookups
        // go through this handle. It is not closed after a successful load, since the pointers
        // must stay callable.
        void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror may return null, and adding a null pointer to a std::string is undefined, so
            // a fixed text stands in for it.
            const char* reason = ::dlerror();
            moxel::Log::error("CRYPTO", std::string("libcrypto could not be loaded: ") + (reason ? reason : "no reason given"));
            return;
        }
        // Filled apart from the shared table, which is therefore never left with some pointers set
        // and others null.
        CryptoFunctions found;
        std::string missing;
// Looks up one function under its own name and casts it to the type of its pointer. A name that is
// not found is added to the list and the search goes on, so a single log line tells them all:
// without EVP_sha256 and HMAC it would end in "HMAC, EVP_sha256" or the reverse, by their order in
// the rows.
#define MOXEL_CRYPTO_FIND(result, name, parameters, arguments)                          \
    found.name = reinterpret_cast<decltype(found.name)>(::dlsym(library, #name));       \
    if (!found.name) missing += std::string(missing.empty() ? "" : ", ") + #name;
        MOXEL_CRYPTO_FUNCTIONS(MOXEL_CRYPTO_FIND)
        MOXEL_CRYPTO_LENGTHS(MOXEL_CRYPTO_FIND)
#undef MOXEL_CRYPTO_FIND
        if (!missing.empty()) {
            moxel::Log::error("CRYPTO", "libcrypto lacks " + missing);
            return;
        }
        // Reached only when each pointer was found. A forwarder can thus call through its pointer
        // without testing it, once it has a table.
        functions = found;
        complete = true;
    });
    return complete ? &functions : nullptr;
}

// The answer of a forwarder without a library: a null pointer for objects, 0 for numbers, and a
// plain return for void, which has no value to build. In SignedFile.cpp, EVP_PKEY_is_a giving 0
// makes isP256 false, and a null signature object ends derFromRaw and rawFromDER before they look
// at any number.
template <typename T>
T emptyAnswer() {
    if constexpr (!std::is_void_v<T>) return T{};
}

}  // namespace

extern "C" {

// Defines a function with OpenSSL's own name and C linkage, so calls written against the OpenSSL
// headers arrive here. Those headers are included above, so a row whose parameters differ from the
// real declaration does not compile. The arguments come with their parentheses, and returning the
// call works for void functions too, as C++ lets them return a void expression.
#define MOXEL_CRYPTO_FORWARD(result, name, parameters, arguments) \
    result name parameters {                                      \
        const CryptoFunctions* f = crypto();                      \
        if (!f) return emptyAnswer<result>();                     \
        return f->name arguments;                                 \
    }
// Macros of the headers end up here as well: OPENSSL_free calls CRYPTO_free and BN_num_bytes calls
// BN_num_bits, which is why the rows name those functions and not the macros.
MOXEL_CRYPTO_FUNCTIONS(MOXEL_CRYPTO_FORWARD)
#undef MOXEL_CRYPTO_FORWARD

#define MOXEL_CRYPTO_FORWARD_LENGTH(result, name, parameters, arguments) \
    result name parameters {                                             \
        const CryptoFunctions* f = crypto();                             \
        return f ? f->name arguments : -1;                               \
    }
MOXEL_CRYPTO_LENGTHS(MOXEL_CRYPTO_FORWARD_LENGTH)
#undef MOXEL_CRYPTO_FORWARD_LENGTH

}  // extern "C"

#pragma GCC diagnostic pop
