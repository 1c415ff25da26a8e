// The two start-up chores that run at the end of LoadSettings: the one-time
// import of legacy keys from WIN.INI and the file-type registration with
// the viewer, each doing its work only while its database key is missing.
#pragma once

void ImportLegacySettings();
void RegisterFileTypes();
