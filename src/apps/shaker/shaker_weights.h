#pragma once
// The Shaker's per-output probabilities as a binary tree of split ratios over the eight
// outputs, and the pick of a random set of outputs by those weights.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>

namespace vesk {

// The uniform generator the Shaker draws from; tests script it.
class ShakerRandom {
public:
    virtual ~ShakerRandom() = default;
    // 0 .. max − 1.
    virtual int64_t nextInt(int64_t max) = 0;
    // [0, 1).
    virtual double nextDouble() = 0;
};

// Seeded from the system's entropy.
class SystemShakerRandom final : public ShakerRandom {
public:
    SystemShakerRandom();
    int64_t nextInt(int64_t max) override;
    double nextDouble() override;

private:
    std::mt19937_64 _engine;
};

class ShakerWeights {
public:
    double split(int node) const;
    const std::array<double, 8>& weights() const { return _weights; }
    // The range the split of node 1 .. 7 may take so that every output keeps 1 % to 90 %.
    std::pair<double, double> bounds(int node) const;
    // False when the stored split did not change, or the node is outside 1 .. 7.
    bool setSplit(int node, double value);
    // A mask of 1 .. 255 outputs, drawn without replacement by weight.
    int pick(ShakerRandom& random) const;

private:
    void updateWeights(int node);

    std::array<double, 8> _splits{0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}; // index 0 unused
    std::array<double, 8> _weights{0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125};
};

} // namespace vesk
