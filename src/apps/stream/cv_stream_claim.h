#pragma once
// The claim of the CV stream as the sensor players run it: read the status, claim when no
// other client holds the stream, and map a failure to the player's states. A claim sent
// without an answer may have been granted, so the module's lease is released then.

#include "apps/stream/cv_stream_release.h"
#include "apps/stream/stream_failure.h"
#include "core/models/cv_stream.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// A player's side of the claim. `Output` names the states `disconnected`, `live`,
// `unsupported`, `busy` and `failed`; `claiming` is the state the player claims in.
template <typename Output> struct CvStreamClaimant {
    Output claiming;
    std::function<Output()> output;
    std::function<void(Output)> setOutput;
    // Takes the granted lease (and whatever else of the answer the player keeps).
    std::function<void(const CvStreamRecord&)> keep;
};

template <typename Output>
QCoro::Task<void> claimCvStreamLease(std::shared_ptr<CvStreamSession> session,
                                     CvStreamClaimant<Output> player, QString who)
{
    bool claimSent = false;
    std::exception_ptr failure;
    try {
        const std::optional<CvStreamStatus> status = co_await session->readCvStreamStatus();
        if (player.output() == player.claiming) {
            if (!status) {
                player.setOutput(Output::unsupported);
            } else if (status->stream.lease != 0) {
                player.setOutput(Output::busy);
            } else {
                claimSent = true;
                const CvStreamRecord granted = co_await session->leaseCvStream();
                if (player.output() != Output::disconnected) {
                    player.keep(granted);
                    if (player.output() == player.claiming) {
                        player.setOutput(Output::live);
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && player.output() != Output::disconnected) {
        const std::optional<int> code = commandCode(failure);
        if (claimSent && !code) {
            co_await releaseCvStreamLogged(session, std::nullopt, who);
        }
        if (player.output() == player.claiming) {
            player.setOutput(code == 4 ? Output::busy : Output::failed);
        }
    }
}

} // namespace vesk
