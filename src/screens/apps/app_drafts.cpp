/*
 * Creates the shared drafts and cuts the Sketch draft's connections when their owner goes.
 */
#include "screens/apps/app_drafts.h"

namespace vesk {

AppDrafts::AppDrafts()
    : _sketch(std::make_shared<SketchPattern>()), _euclidean(std::make_shared<EuclideanPattern>()),
      _shaker(std::make_shared<ShakerWeights>())
{}

AppDrafts::~AppDrafts()
{
    // A page's shared pointer can keep the pattern alive past this destructor.
    _sketch->disconnect();
}

} // namespace vesk
