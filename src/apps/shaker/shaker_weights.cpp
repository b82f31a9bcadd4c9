/*
 * Keeps the eight output weights as a binary tree: node n has children 2n and 2n + 1, nodes 1 to 7
 * hold splits, and leaves 8 to 15 stand for outputs 0 to 7. A weight is the product of the ratios
 * on the path to its leaf, so the eight add up to 1, which pick() relies on. setSplit() clamps
 * through bounds() and then refreshes the weights below the node.
 */
#include "apps/shaker/shaker_weights.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vesk {

namespace {

int depthOf(int node)
{
    return std::bit_width(static_cast<unsigned>(node)) - 1;
}

} // namespace

SystemShakerRandom::SystemShakerRandom() : _engine(std::random_device{}()) {}

int64_t SystemShakerRandom::nextInt(int64_t max)
{
    return std::uniform_int_distribution<int64_t>(0, max - 1)(_engine);
}

double SystemShakerRandom::nextDouble()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(_engine);
}

double ShakerWeights::split(int node) const
{
    return node >= 1 && node <= 7 ? _splits[static_cast<size_t>(node)] : 0.0;
}

std::pair<double, double> ShakerWeights::bounds(int node) const
{
    if (node < 1 || node > 7) {
        return {0.0, 1.0};
    }
    const double s = _splits[static_cast<size_t>(node)];
    // Node 3 has depth 1, so span is 4 and first is 4: it covers outputs 4 to 7.
    const int span = 8 >> depthOf(node);
    const int first = node * span - 8;
    double lower = 0.0;
    double upper = 1.0;
    for (int i = first; i < first + span; ++i) {
        const double w = _weights[static_cast<size_t>(i)];
        // Weights in the first half scale with the split, those in the second with 1 - split. With
        // the default splits node 1 may take 0.04 to 0.96, since 0.04 × 0.25 is the 1 % floor.
        if (i < first + span / 2) {
            lower = std::max(lower, 0.01 * s / w);
            upper = std::min(upper, 0.9 * s / w);
        } else {
            lower = std::max(lower, 1 - 0.9 * (1 - s) / w);
            upper = std::min(upper, 1 - 0.01 * (1 - s) / w);
        }
    }
    // Keeps the current split inside the range despite rounding, so lower never exceeds upper in
    // setSplit()'s clamp.
    return {std::min(lower, s), std::max(upper, s)};
}

bool ShakerWeights::setSplit(int node, double value)
{
    if (node < 1 || node > 7 || std::isnan(value)) {
        return false;
    }
    const auto [lower, upper] = bounds(node);
    const double r = std::clamp(value, lower, upper);
    if (r == _splits[static_cast<size_t>(node)]) {
        return false;
    }
    _splits[static_cast<size_t>(node)] = r;
    updateWeights(node);
    return true;
}

void ShakerWeights::updateWeights(int node)
{
    const int span = 8 >> depthOf(node);
    const int first = node * span - 8;
    for (int i = first; i < first + span; ++i) {
        double w = 1.0;
        // Output 5 climbs from 13 through 6 to 3, giving (1 - s6) × s3 × (1 - s1), or 0.125 by
        // default.
        for (int e = i + 8; e > 1; e /= 2) {
            const double s = _splits[static_cast<size_t>(e / 2)];
            w *= e % 2 == 0 ? s : 1 - s;
        }
        _weights[static_cast<size_t>(i)] = w;
    }
}

int ShakerWeights::pick(ShakerRandom& random) const
{
    // Only the number of set bits counts, so four outputs (70 in 255) are likelier than one (8 in
    // 255).
    const int n = static_cast<int>(random.nextInt(255)) + 1;
    const int k = std::popcount(static_cast<unsigned>(n));
    int chosen = 0;
    double remaining = 1.0;
    for (int p = 0; p < k; ++p) {
        const double a = static_cast<double>(random.nextInt(int64_t(1) << 26));
        const double b = static_cast<double>(random.nextInt(int64_t(1) << 27));
        // Joins 26 and 27 random bits into a 53-bit fraction below 1, scaled to the weight not yet
        // chosen.
        double x = (a * 134217728.0 + b) / 9007199254740992.0 * remaining;
        int last = -1;
        for (int i = 7; i >= 0; --i) {
            if ((chosen & (1 << i)) == 0) {
                last = i;
                break;
            }
        }
        for (int i = 0; i < 8; ++i) {
            if ((chosen & (1 << i)) != 0) {
                continue;
            }
            const double w = _weights[static_cast<size_t>(i)];
            // Rounding can leave x beyond the remaining weights; the highest free output then
            // takes the draw.
            if (x < w || i == last) {
                chosen |= 1 << i;
                remaining -= w;
                break;
            }
            x -= w;
        }
    }
    return chosen;
}

} // namespace vesk
