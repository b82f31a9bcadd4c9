#pragma once
// The app patterns that outlive a page visit: made with the connection page's state, destroyed
// with it, and handed by reference to each page that opens.

#include "apps/euclidean/euclidean_pattern.h"
#include "apps/shaker/shaker_weights.h"
#include "apps/sketch/sketch_pattern.h"

#include <memory>

namespace vesk {

class AppDrafts {
public:
    AppDrafts();
    // Drops the Sketch draft's listeners: a page still holding the pattern hears no more.
    ~AppDrafts();
    AppDrafts(const AppDrafts&) = delete;
    AppDrafts& operator=(const AppDrafts&) = delete;

    const std::shared_ptr<SketchPattern>& sketch() const { return _sketch; }
    const std::shared_ptr<EuclideanPattern>& euclidean() const { return _euclidean; }
    const std::shared_ptr<ShakerWeights>& shaker() const { return _shaker; }

private:
    std::shared_ptr<SketchPattern> _sketch;
    std::shared_ptr<EuclideanPattern> _euclidean;
    std::shared_ptr<ShakerWeights> _shaker;
};

} // namespace vesk
