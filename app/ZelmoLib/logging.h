#pragma once
// Debug-console categories. Secrets (passwords, keys, the login message) never reach them.
#include <QLoggingCategory>

#include "app_export.h"

ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcLink)      // zelmo.link: frames and sockets
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcConn)      // zelmo.conn: connection states
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcApi)       // zelmo.api: requests and replies
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcModel)     // zelmo.model: status model
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // zelmo.settings: preferences and credentials
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcWords)     // zelmo.words: word table and units
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcFind)      // zelmo.find: discovery and information files
ZELMO_CORE_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcUi)        // zelmo.ui: pages and controls
