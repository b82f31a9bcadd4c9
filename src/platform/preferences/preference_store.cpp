/*
 * Passes the message to VeskError and keeps the kind beside it.
 */
#include "platform/preferences/preference_store.h"

namespace vesk {

PreferenceStoreError::PreferenceStoreError(Kind kind, QString message)
    : VeskError(std::move(message)), _kind(kind)
{}

} // namespace vesk
