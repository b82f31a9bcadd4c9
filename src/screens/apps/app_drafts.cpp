#include "screens/apps/app_drafts.h"

namespace vesk {

AppDrafts::AppDrafts() : _euclidean(std::make_shared<EuclideanPattern>()) {}

AppDrafts::~AppDrafts() = default;

} // namespace vesk
