#pragma once
// A uniform pseudo-random source for the engines that draw at random. Players own one seeded
// once; tests script the draws.

#include <cstdint>
#include <random>

namespace vesk {

class UniformRandom {
public:
    virtual ~UniformRandom() = default;
    // A value drawn uniformly from 0 .. bound − 1; 0 for a bound of 0.
    virtual uint64_t below(uint64_t bound) = 0;
};

// Seeded once from the system's entropy source.
class SeededUniformRandom final : public UniformRandom {
public:
    SeededUniformRandom() : _engine(std::random_device{}()) {}
    explicit SeededUniformRandom(uint64_t seed) : _engine(seed) {}

    uint64_t below(uint64_t bound) override
    {
        if (bound == 0) {
            return 0;
        }
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(_engine);
    }

private:
    std::mt19937_64 _engine;
};

} // namespace vesk
