/*
 * Defines the logging category that the host's sources write to.
 */
#include "host_log.h"

namespace tavio::host {

Q_LOGGING_CATEGORY(lcHost, "tavio.host")

}  // namespace tavio::host
