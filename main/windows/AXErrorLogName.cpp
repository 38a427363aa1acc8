/*
 * Formats an accessibility error for the log by scanning a fixed table for its name and adding the
 * numeric code. A code outside the table is shown as "unknown" with its number kept, so the log
 * line still identifies it.
 */
#include "windows/AXErrorLogName.h"

#include <array>
#include <utility>

namespace {

using platform::AXError;

// The length is written out, so it has to be raised together with any added entry.
constexpr std::array<std::pair<AXError, const char*>, 16> names{{
    {AXError::success, "success"},
    {AXError::failure, "failure"},
    {AXError::illegalArgument, "illegalArgument"},
    {AXError::invalidUIElement, "invalidUIElement"},
    {AXError::invalidObserver, "invalidObserver"},
    {AXError::cannotComplete, "cannotComplete"},
    {AXError::attributeUnsupported, "attributeUnsupported"},
    {AXError::actionUnsupported, "actionUnsupported"},
    {AXError::notificationUnsupported, "notificationUnsupported"},
    {AXError::notImplemented, "notImplemented"},
    {AXError::notificationAlreadyRegistered, "alreadyRegistered"},
    {AXError::notificationNotRegistered, "notRegistered"},
    {AXError::apiDisabled, "apiDisabled"},
    {AXError::noValue, "noValue"},
    {AXError::parameterizedAttributeUnsupported, "parameterizedUnsupported"},
    {AXError::notEnoughPrecision, "notEnoughPrecision"},
}};

constexpr const char* unknownName = "unknown";

} // namespace

QString logName(platform::AXError error)
{
    const char* name = unknownName;
    for (const auto& [code, text] : names)
        if (code == error)
            name = text;
    // The second arg() call fills %2 in the text that already holds the name, which works because
    // no name contains a percent sign.
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(static_cast<int32_t>(error));
}
