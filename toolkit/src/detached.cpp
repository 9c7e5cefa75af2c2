/*
 * Defines the Qt logging category lcDetached for the toolkit's messages.
 */
#include "toolkit/detached.h"

namespace toolkit {

Q_LOGGING_CATEGORY(lcDetached, "tavio.toolkit")

}  // namespace toolkit
