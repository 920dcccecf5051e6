#include "ZelmoLib/logging.h"

// Warnings and above by default, as a user expects of a desktop program; the debug lines
// (every frame and request) are turned on by `--verbose` or QT_LOGGING_RULES="zelmo.*.debug=true".

Q_LOGGING_CATEGORY(lcLink, "zelmo.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConn, "zelmo.conn", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApi, "zelmo.api", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModel, "zelmo.model", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "zelmo.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWords, "zelmo.words", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFind, "zelmo.find", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "zelmo.ui", QtWarningMsg)
