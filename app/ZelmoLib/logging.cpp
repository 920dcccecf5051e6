#include "ZelmoLib/logging.h"

Q_LOGGING_CATEGORY(lcLink, "zelmo.link")
Q_LOGGING_CATEGORY(lcConn, "zelmo.conn")
Q_LOGGING_CATEGORY(lcApi, "zelmo.api")
Q_LOGGING_CATEGORY(lcModel, "zelmo.model")
Q_LOGGING_CATEGORY(lcSettings, "zelmo.settings")
Q_LOGGING_CATEGORY(lcWords, "zelmo.words")
Q_LOGGING_CATEGORY(lcFind, "zelmo.find")
Q_LOGGING_CATEGORY(lcUi, "zelmo.ui")
