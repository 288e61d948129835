#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ads.h"
#include "platform/config.h"

namespace zorvat::platform {

// The full-window video the desktop stand-in puts on the scene while an ad
// plays, and its controls (for scripted runs and tests).
inline constexpr const char* kAdVideoName = "AdStandInVideo";
inline constexpr const char* kAdSkipPath = "AdStandInVideo/Skip";
inline constexpr const char* kAdClosePath = "AdStandInVideo/Close";
inline constexpr const char* kAdDownloadBarPath = "AdStandInVideo/DownloadBar";

inline constexpr float kAdLoadSeconds = 1.0f;   // request to loaded event
inline constexpr float kAdCacheSeconds = 0.3f;  // loaded to cached event
inline constexpr float kAdVideoSeconds = 15.0f;
inline constexpr float kAdSkipAfterSeconds = 5.0f;
inline constexpr float kAdVideoErrorAtSeconds = 3.0f;  // "video-error" mode

// The setting `adStandInMode`: how the stand-in behaves.
enum class AdStandInMode {
  Normal,         // "normal"
  LoadError,      // "load-error": every load fails with a message
  VideoError,     // "video-error": playback breaks off with a video error
  OffMainThread,  // "off-main-thread": events come from the SDK's own thread
  Download,       // "download": the ad offers an app (download bar and events)
};
std::optional<AdStandInMode> ParseAdStandInMode(const std::string& text);

// The ad network's stand-in on a desktop: loads take a timer, videos are
// drawn with the game's own art. An unknown mode is logged and read as normal.
std::unique_ptr<AdService> MakeDesktopAdService(const zorvat::Config& config);
std::unique_ptr<AdService> MakeDesktopAdService(AdStandInMode mode);

}  // namespace zorvat::platform
