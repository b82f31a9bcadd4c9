#pragma once
// The sensor inputs an instrument app can play from, apart from their streams: tables of apps
// name them without pulling in the channels.

namespace vesk {

enum class InstrumentInput { flute, theremin, orbit, shaker };

// The input's name in the catalog view's list of available inputs ("flute").
constexpr const char* instrumentInputName(InstrumentInput input)
{
    switch (input) {
    case InstrumentInput::flute:
        return "flute";
    case InstrumentInput::theremin:
        return "theremin";
    case InstrumentInput::orbit:
        return "orbit";
    case InstrumentInput::shaker:
        return "shaker";
    }
    return "";
}

} // namespace vesk
