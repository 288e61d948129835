/*
 * Prints ad extras as text, routes an event to the main thread or the calling one, and owns the
 * one current ad service.
 */
#include "platform/ads.h"

#include "engine/engine.h"

namespace zorvat::platform {

std::string ToText(const AdExtra& extra) {
  std::string out = "{";
  for (const auto& [k, v] : extra) {
    // Size 1 means only the brace is there, so the first pair gets no comma.
    if (out.size() > 1) out += ", ";
    out += k + "=" + v;
  }
  return out + "}";
}

void DeliverAdEvent(bool onMainThread, std::function<void()> event) {
  if (onMainThread)
    eng::Engine::Get().Post(std::move(event));
  else
    event();
}

namespace {
std::unique_ptr<AdService>& Slot() {
  static std::unique_ptr<AdService> service;
  return service;
}
}  // namespace

AdService* Ads() { return Slot().get(); }

void SetAds(std::unique_ptr<AdService> service) { Slot() = std::move(service); }

}  // namespace zorvat::platform
