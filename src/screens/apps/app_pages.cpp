/*
 * Maps each app to its page state and passes on the parts of the context that app needs. Every
 * state is returned unstarted, with a function that starts it later, so that the caller can find
 * it a view first. Sensor pages get a source function rather than the inputs themselves, which
 * leaves the lifetime of the inputs to their owner.
 */
#include "screens/apps/app_pages.h"

#include "apps/inputs/instrument_inputs.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/euclidean/euclidean_page_state.h"
#include "screens/apps/flute/flute_page_state.h"
#include "screens/apps/life/life_page_state.h"
#include "screens/apps/orbit/orbit_page_state.h"
#include "screens/apps/shaker/shaker_page_state.h"
#include "screens/apps/sketch/sketch_page_state.h"
#include "screens/apps/theremin/theremin_page_state.h"

namespace vesk {

namespace {

// Taking the concrete type lets the function call that type's own start() although the result
// holds only a base pointer. The capture is a raw pointer, so the function may run only while the
// state lives.
template <typename State> AppPage started(State* state)
{
    return {state, [state] { state->start(); }};
}

// One operation of the inputs, handed to a page uncalled; it makes nothing once the inputs are
// gone.
template <typename T>
std::function<std::unique_ptr<InstrumentStream<T>>()>
sensorSource(const std::shared_ptr<InstrumentInputs>& inputs,
             std::unique_ptr<InstrumentStream<T>> (InstrumentInputs::*operation)() const)
{
    // A strong pointer here would keep the inputs alive as long as a page held its source. Null
    // inputs give a source that returns null.
    std::weak_ptr<InstrumentInputs> weak = inputs;
    return [weak, operation]() -> std::unique_ptr<InstrumentStream<T>> {
        // Holds the inputs for the length of the call, so they cannot vanish between the test and
        // the operation.
        const auto in = weak.lock();
        return in ? ((*in).*operation)() : nullptr;
    };
}

} // namespace

AppPage makeAppPage(App app, AppPageContext c)
{
    // There is no default case, so a compiler can warn when a new app is left out.
    switch (app) {
    case App::sketch:
        // The draft is copied as a shared pointer, not moved, so AppDrafts keeps the same pattern
        // for the next visit.
        return started(new SketchPageState(std::move(c.session), c.drafts.sketch(),
                                           std::move(c.clock), std::move(c.tutorial)));
    case App::life:
        return started(
            new LifePageState(std::move(c.session), std::move(c.clock), std::move(c.tutorial)));
    case App::euclidean:
        return started(new EuclideanPageState(std::move(c.session), c.drafts.euclidean(),
                                              std::move(c.clock), std::move(c.tutorial)));
    case App::flute:
        // The pointer to the member picks the sample type: each sensor case differs in the
        // operation it names.
        return started(new FlutePageState(std::move(c.session),
                                          sensorSource(c.inputs, &InstrumentInputs::breathSamples),
                                          std::move(c.clock), std::move(c.tutorial), c.visibility));
    case App::theremin:
        return started(new ThereminPageState(
            std::move(c.session), sensorSource(c.inputs, &InstrumentInputs::depthFrames),
            std::move(c.clock), std::move(c.tutorial), c.visibility));
    case App::orbit:
        return started(new OrbitPageState(std::move(c.session),
                                          sensorSource(c.inputs, &InstrumentInputs::orbitSamples),
                                          std::move(c.clock), std::move(c.tutorial), c.visibility));
    case App::shaker:
        return started(
            new ShakerPageState(std::move(c.session), c.drafts.shaker(),
                                sensorSource(c.inputs, &InstrumentInputs::shakerStrengths),
                                std::move(c.clock), std::move(c.tutorial), c.visibility));
    }
    // Reached only for a value that is no enumerator; the state is then null and the start
    // function empty.
    return {};
}

} // namespace vesk
