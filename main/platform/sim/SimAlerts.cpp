/*
 * Answers an alert synchronously: records it, asks the responder, and turns the answer's button
 * into aborted if stopModal ran while the responder was working.
 */
#include "platform/sim/SimAlerts.h"

namespace platform::sim {

AlertResponse SimAlerts::runModal(const Alert& alert)
{
    shown_.append(alert);
    ++depth_;
    stopped_ = false;
    AlertResponse response = responder_ ? responder_(alert) : AlertResponse{0, alert.checkboxOn};
    if (stopped_)
        response.button = AlertResponse::aborted;
    stopped_ = false;
    --depth_;
    return response;
}

} // namespace platform::sim
