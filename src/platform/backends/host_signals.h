// Ending signals, the same under every host: SIGTERM, SIGINT, SIGHUP and
// SIGQUIT become one close request that the next poll of the message queue
// takes, so the program shuts down as it does on input (settings saved,
// temporary files removed, status 0). A request that comes before any window
// exists is addressed to the program itself and waits for the main window.
// SIGPIPE is ignored.
#pragma once

// Installs the handlers and the queue pump that turns them into WM_CLOSE.
// Call once, after the host has started (hosts may install handlers of their
// own; these replace them).
void InstallHostSignals();
