#pragma once
// Well-formed reply maps of the module, for tests to start from and break one entry of.

#include "core/protocol/payload_map.h"
#include "support/payload_values.h"

#include <optional>

namespace vesk::test {

inline PayloadMap deviceInfoMap(const char* firmware = "1.0.9", int64_t sessionId = 7,
                                const char* model = "QV Vesk")
{
    return {{0, T(model)}, {1, T("B2")}, {2, T(firmware)}, {3, I(sessionId)}};
}

inline PayloadMap capabilitiesMap()
{
    return {{0, B(true)}, {1, B(true)}, {2, B(true)},  {3, B(false)}, {4, I(1)},
            {5, I(8)},    {6, I(4)},    {7, I(-5000)}, {8, I(5000)},  {9, I(256)}};
}

// Thirteen entries; without `policy` the twelve-entry form.
inline PayloadMap usbStatusMap(int64_t role = 2, bool mounted = true, int64_t vid = 0x1234,
                               int64_t pid = 0x5678, std::optional<int64_t> policy = 3)
{
    PayloadMap map{{0, I(role)}, {1, B(true)}, {2, B(mounted)}, {3, B(true)},
                   {4, I(vid)},  {5, I(pid)},  {6, I(0)},       {7, I(0)},
                   {8, I(100)},  {9, I(1)},    {10, I(0)},      {11, T("Keys 49")}};
    if (policy) {
        map.insert(12, I(*policy));
    }
    return map;
}

inline PayloadMap combinedStatusMap(int64_t flags, PayloadMap usb = usbStatusMap())
{
    PayloadMap map = usb;
    map.insert(13, I(flags));
    map.insert(14, I(3));
    map.insert(15, I(120000));
    return map;
}

// A valid configuration reply of the given schema: TRS in, TRS clock, USB and TRS out with
// Clock OUT, revision 5.
inline PayloadMap configMap(int64_t schema, int64_t revision = 5)
{
    PayloadMap map{{0, I(schema)}, {1, I(revision)}, {2, B(false)}, {3, B(true)},
                   {4, B(true)},   {5, I(revision)}, {6, B(false)}};
    if (schema > 1) {
        map.insert(7, I(schema >= 4 ? 4 : 2));
    }
    if (schema > 2) {
        map.insert(8, I(10));
    }
    if (schema > 3) {
        map.insert(9, I(2));
        map.insert(10, I(14));
        map.insert(11, B(false));
    }
    if (schema > 4) {
        map.insert(12, I(2));
    }
    if (schema > 7) {
        map.insert(13, I(-4));
    }
    if (schema > 8) {
        map.insert(14, B(false));
    }
    if (schema > 9) {
        map.insert(15, I(96));
    }
    return map;
}

inline PayloadMap with(PayloadMap map, int64_t key, PayloadValue value)
{
    map.insert(key, std::move(value));
    return map;
}

inline PayloadMap without(PayloadMap map, int64_t key)
{
    map.remove(key);
    return map;
}

} // namespace vesk::test
