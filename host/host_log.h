// The tavio executable's logging category, "tavio.host".
#pragma once

#include <QLoggingCategory>

namespace tavio::host {

Q_DECLARE_LOGGING_CATEGORY(lcHost)

}  // namespace tavio::host
