/*
 * Defines the lcServer logging category, which filter rules address as tavio.server.
 */
#include "lumacast_webrtc/logging.h"

namespace lumacast {

Q_LOGGING_CATEGORY(lcServer, "tavio.server")

}  // namespace lumacast
