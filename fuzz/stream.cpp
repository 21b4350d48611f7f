// Stream decoding: one event payload in each of the five formats. Anything but text must be a
// ProviderError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Completion/ModelErrors.h"
#include "Completion/StreamFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace moxel;
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    for (StreamFormat format : {StreamFormat::responses, StreamFormat::anthropic, StreamFormat::google,
                                StreamFormat::chat, StreamFormat::continuation}) {
        try {
            CompletionStreamDecoder(format).decode(payload);
        } catch (const ProviderError&) {
        }
    }
    (void)firstCharacters(payload, 160);
    return 0;
}
