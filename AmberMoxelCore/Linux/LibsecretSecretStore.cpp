#include "Linux/LibsecretSecretStore.h"

#include <libsecret/secret.h>
#include <unicode/utf8.h>

#include <climits>
#include <memory>

namespace moxel {
namespace {

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueDeleter>;

// The schema is made per call: it points into the store's prefix.
SecretSchema schemaFor(const std::string& prefix) {
    SecretSchema schema{};
    schema.name = prefix.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"group", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

Attributes attributeTable(const Secret& secret) {
    // The table borrows the secret's strings; it lives no longer than the call.
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("group"), const_cast<char*>(secret.group.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("name"), const_cast<char*>(secret.name.c_str()));
    return table;
}

// Turns a failed call into the store's error. The call's own message is dropped: only the code
// and its domain are kept.
[[noreturn]] void fail(GError* error) {
    int32_t status = -1;
    std::string domain;
    if (error) {
        status = error->code;
        if (const char* name = g_quark_to_string(error->domain)) domain = name;
        g_error_free(error);
    }
    throw LibsecretSecretStore::SecretServiceError(status, std::move(domain));
}

// An item that matches but could not be read or deleted is locked: that is a failure.
void failIfStillThere(const SecretSchema& schema, GHashTable* table) {
    GError* error = nullptr;
    GList* found = secret_password_searchv_sync(&schema, table, SECRET_SEARCH_ALL, nullptr, &error);
    bool exists = found != nullptr;
    g_list_free_full(found, g_object_unref);
    if (error) fail(error);
    if (exists) throw LibsecretSecretStore::SecretServiceError(SECRET_ERROR_IS_LOCKED, g_quark_to_string(SECRET_ERROR));
}

bool validUtf8(const char* bytes, int32_t length) {
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(bytes), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

LibsecretSecretStore::SecretServiceError::SecretServiceError(int32_t status, std::string domain)
    : status_(status),
      domain_(std::move(domain)),
      description_("The system keyring could not access this key (" + std::to_string(status) +
                   "). Unlock your keyring and try again.") {}

LibsecretSecretStore::LibsecretSecretStore(std::string prefix) : prefix_(std::move(prefix)) {}

std::map<std::string, std::string> LibsecretSecretStore::attributes(const Secret& secret) {
    return {{"group", secret.group}, {"name", secret.name}};
}

std::string LibsecretSecretStore::label(const Secret& secret) const {
    return secret.name + " (" + prefix_ + "." + secret.group + ")";
}

std::optional<std::string> LibsecretSecretStore::read(const Secret& secret) {
    SecretSchema schema = schemaFor(prefix_);
    Attributes table = attributeTable(secret);
    GError* error = nullptr;
    Value value(secret_password_lookupv_binary_sync(&schema, table.get(), nullptr, &error));
    if (error) fail(error);
    if (!value) {
        // Nothing readable: either no item, or one that stays locked (the unlock was refused).
        failIfStillThere(schema, table.get());
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!bytes || length > static_cast<gsize>(INT32_MAX)) return std::nullopt;
    // A value another program stored that is not UTF-8 reads as absent.
    if (!validUtf8(bytes, static_cast<int32_t>(length))) return std::nullopt;
    return std::string(bytes, length);
}

void LibsecretSecretStore::save(const std::string& value, const Secret& secret) {
    SecretSchema schema = schemaFor(prefix_);
    Attributes table = attributeTable(secret);
    // The value is copied into libsecret's secure memory; no terminator is stored.
    Value stored(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    GError* error = nullptr;
    // Storing under the same attributes replaces the old item's value in one step.
    gboolean done = secret_password_storev_binary_sync(&schema, table.get(), SECRET_COLLECTION_DEFAULT,
                                                        label(secret).c_str(), stored.get(), nullptr, &error);
    if (error || !done) fail(error);
}

void LibsecretSecretStore::remove(const Secret& secret) {
    SecretSchema schema = schemaFor(prefix_);
    Attributes table = attributeTable(secret);
    GError* error = nullptr;
    // Answers false without an error both when nothing matched and when the matching item stays
    // locked; only the first is a success.
    gboolean removed = secret_password_clearv_sync(&schema, table.get(), nullptr, &error);
    if (error) fail(error);
    if (!removed) failIfStillThere(schema, table.get());
}

}  // namespace moxel
