#pragma once

#include <xcb/xcb.h>

namespace platform::x11 {

// The toolkit's own connection to the X server: requests about its windows made on it
// reach the server after the toolkit's, in order. Null when the toolkit does not run on X.
xcb_connection_t* toolkitConnection();

} // namespace platform::x11
