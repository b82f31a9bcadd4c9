#include "core/models/usb_host_port.h"

#include "platform/vesk_error.h"

namespace vesk {

PayloadMap usbHostPortRequest(int64_t port, int64_t portCount, int64_t vid, int64_t pid)
{
    const auto isId = [](int64_t id) { return id >= 0 && id <= 0xFFFF; };
    if (port < 0 || port >= portCount || !isId(vid) || !isId(pid)) {
        throw RangeError(QStringLiteral("Invalid value"));
    }
    return PayloadMap{{0, PayloadValue::integer(port)},
                      {1, PayloadValue::integer((vid << 16) | pid)}};
}

} // namespace vesk
