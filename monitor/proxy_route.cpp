#include "monitor/proxy_route.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/text_format.h"
#include "i18n/gettext.h"
#include "monitor/ascii.h"
#include "monitor/call_guard.h"
#include "monitor/http_error.h"
#include "monitor/url.h"
#include "platform/proxy.h"

namespace lantervo {

namespace {

bool HasScheme(std::string_view url, std::string_view scheme) {
  return EqualsIgnoreCase(url.substr(0, scheme.size()), scheme);
}

// Credentials in a proxy address are percent-encoded, as in http_proxy ("p%40ss" for "p@ss").
std::string PercentDecoded(const std::string& text) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string ProxyRoute::Key() const {
  return host + ":" + std::to_string(port);
}

ProxyRoute ChooseProxyRoute(const std::vector<std::string>& proxies) {
  std::string passedOver;
  for (const std::string& proxy : proxies) {
    if (HasScheme(proxy, "direct://")) return ProxyRoute{};
    if (!HasScheme(proxy, "http://")) {
      if (passedOver.empty()) passedOver = proxy.substr(0, proxy.find("://"));
      continue;
    }
    Url url;
    try {
      url = ResolveUrl(proxy, nullptr);
    } catch (const HttpError&) {
      continue;
    }
    if (url.host.empty() || url.port <= 0) continue;
    ProxyRoute route;
    route.direct = false;
    route.host = url.host;
    route.port = url.port;
    route.hasCredentials = url.hasCredentials;
    route.user = PercentDecoded(url.user);
    route.password = PercentDecoded(url.password);
    return route;
  }
  throw HttpError(FormatText(TranslateText("The proxy type is not supported: %s"),
                             {passedOver.empty() ? std::string("?") : passedOver}));
}

std::vector<std::string> AskProxies(const std::shared_ptr<platform::ProxySource>& source,
                                    const std::string& url, int waitMs,
                                    const std::atomic<bool>* cancelled) {
  // The answer is shared with the lookup's thread, which may outlive this wait.
  struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::vector<std::string> proxies;
  };
  auto answer = std::make_shared<Answer>();
  std::thread([answer, source, url] {
    std::vector<std::string> proxies;
    try {
      proxies = source->ProxiesFor(url);
    } catch (...) {
      proxies = {"direct://"};
    }
    std::lock_guard lock(answer->mutex);
    answer->proxies = std::move(proxies);
    answer->done = true;
    answer->ready.notify_all();
  }).detach();
  const bool answered = WaitCancellable(cancelled, waitMs, [&](int sliceMs) {
    std::unique_lock lock(answer->mutex);
    return answer->ready.wait_for(lock, std::chrono::milliseconds(sliceMs),
                                  [&] { return answer->done; });
  });
  if (!answered)
    throw HttpError(TranslateText("The system proxy settings did not answer in time."));
  std::lock_guard lock(answer->mutex);
  return answer->proxies;
}

std::string ProxyAuthenticationText(bool credentialsGiven) {
  return credentialsGiven
             ? TranslateText("The proxy did not accept the user name and password.")
             : TranslateText(
                   "The proxy asks for a user name and password; give them in the proxy "
                   "address (http://user:password@proxy:port).");
}

std::string ProxyRefusedText(const std::string& statusLine) {
  return FormatText(TranslateText("The proxy refused the connection: %s"), {statusLine});
}

}  // namespace lantervo
