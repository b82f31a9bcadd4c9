// Any stored preset text either decodes to a preset whose stored form reads back as the same
// preset, or is refused with one of the errors a stored entry may fail with; nothing else
// escapes the reader of the stored list.
#include "core/models/device_preset.h"
#include "platform/vesk_error.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto stored = vesk::decodeStoredPreset(0, raw);
    if (!stored) {
        return 0;
    }
    const QString text = stored->preset.toJson();
    const auto again = vesk::decodeStoredPreset(1, text);
    if (!again || !(again->preset == stored->preset) || again->preset.toJson() != text) {
        std::abort();
    }
    return 0;
}
