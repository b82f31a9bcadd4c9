#pragma once
// The app patterns that outlive a page visit: made with the connection page's state, destroyed
// with it, and handed by reference to each page that opens.

#include "apps/euclidean/euclidean_pattern.h"

#include <memory>

namespace vesk {

class AppDrafts {
public:
    AppDrafts();
    ~AppDrafts();
    AppDrafts(const AppDrafts&) = delete;
    AppDrafts& operator=(const AppDrafts&) = delete;

    const std::shared_ptr<EuclideanPattern>& euclidean() const { return _euclidean; }

private:
    std::shared_ptr<EuclideanPattern> _euclidean;
};

} // namespace vesk
