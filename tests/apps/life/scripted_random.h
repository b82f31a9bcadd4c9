#pragma once
// A uniform generator for tests: answers the scripted draws in order (each modulo its bound,
// 0 once the script runs out) and records every bound asked for.

#include "apps/stream/uniform_random.h"

#include <deque>
#include <vector>

namespace vesk::test {

class ScriptedRandom final : public UniformRandom {
public:
    explicit ScriptedRandom(std::deque<uint64_t> draws = {}) : _draws(std::move(draws)) {}

    uint64_t below(uint64_t bound) override
    {
        bounds.push_back(bound);
        if (_draws.empty() || bound == 0) {
            return 0;
        }
        const uint64_t value = _draws.front() % bound;
        _draws.pop_front();
        return value;
    }

    std::vector<uint64_t> bounds;

private:
    std::deque<uint64_t> _draws;
};

} // namespace vesk::test
