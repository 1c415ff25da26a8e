// The run's own settings: a short list of INI keys and values, the later
// of two values for one key winning.
#include "settings/run_settings.h"

#include <utility>
#include <vector>

#include "platform/windows.h"

namespace {

std::vector<std::pair<std::string, std::string>> runSettings;

}  // namespace

void SetRunSetting(const std::string& key, const std::string& value) {
  for (auto& setting : runSettings) {
    if (lstrcmpi(setting.first.c_str(), key.c_str()) == 0) {
      setting.second = value;
      return;
    }
  }
  runSettings.emplace_back(key, value);
}

const char* RunSetting(const char* key) {
  for (const auto& setting : runSettings)
    if (lstrcmpi(setting.first.c_str(), key) == 0) return setting.second.c_str();
  return nullptr;
}

void ClearRunSettings() { runSettings.clear(); }
