// Requests through the system proxy, against the scripted loopback proxy: plain http with the
// whole URL as target over the proxy's kept connection, https through a CONNECT tunnel with TLS
// to the server itself, credentials, refusals, a proxy or settings lookup that stalls, and the
// choice of route among the settings' answers.
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "monitor/proxy_route.h"
#include "platform/proxy.h"
#include "tests/monitor/http_client_fixture.h"
#include "tests/support/fake_proxy_source.h"
#include "tests/support/fake_resolver.h"
#include "tests/support/proxy_test_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_test_server.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace lantervo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kInterrupted = "Socket Error # 10004\r\nInterrupted system call.";
const std::string kAskCredentials =
    "The proxy asks for a user name and password; give them in the proxy address "
    "(http://user:password@proxy:port).";

class ProxyTest : public HttpClientTest {
 protected:
  ProxyTest() {
    options_.resolver = &resolver_;  // a name the client looked up itself would fail
    options_.httpsEnabled = true;
    options_.tlsTrustAnchors = TestCaPem();
  }
  void Through(std::vector<std::string> answer) {
    source_ = std::make_shared<FakeProxySource>(std::move(answer));
    options_.proxies = source_;
  }

  FakeResolver resolver_{{}};
  ProxyTestServer proxy_;
  std::shared_ptr<FakeProxySource> source_;
};

TEST_F(ProxyTest, PlainHttpNamesTheWholeUrlAndKeepsTheProxysConnection) {
  Through({proxy_.Url()});
  EXPECT_EQ(Client().Get("http://shop.test:8080/cart?id=1"), "proxied");
  EXPECT_EQ(Client().Get("http://other.test/"), "proxied");
  EXPECT_EQ(proxy_.Heads()[0], GetRequest("http://shop.test:8080/cart?id=1", "shop.test:8080"));
  EXPECT_THAT(proxy_.RequestLines(), ElementsAre("GET http://shop.test:8080/cart?id=1 HTTP/1.1",
                                                 "GET http://other.test/ HTTP/1.1"));
  EXPECT_EQ(proxy_.Connections(), 1) << "one kept connection to the proxy for both servers";
  EXPECT_EQ(resolver_.Lookups("shop.test"), 0) << "the proxy resolves, not the client";
  EXPECT_THAT(source_->Asked(),
              ElementsAre("http://shop.test:8080/cart?id=1", "http://other.test/"));
  // A form goes the same way.
  EXPECT_EQ(Client().Post("http://shop.test/form", {"a=1"}), "proxied");
  EXPECT_EQ(proxy_.RequestLines().back(), "POST http://shop.test/form HTTP/1.0");
}

TEST_F(ProxyTest, CredentialsInTheProxyAddressAreSentAndA407SaysWhatIsMissing) {
  proxy_.RequireCredentials("team", "s3cret:x");
  Through({proxy_.Url()});
  EXPECT_EQ(GetFailure("http://shop.test/"), kAskCredentials);
  client_.reset();
  Through({proxy_.Url("team", "wrong")});
  EXPECT_EQ(GetFailure("http://shop.test/"),
            "The proxy did not accept the user name and password.");
  client_.reset();
  Through({proxy_.Url("team", "s3cret%3Ax")});
  EXPECT_EQ(Client().Get("http://shop.test/"), "proxied");
  EXPECT_THAT(proxy_.Heads().back(),
              HasSubstr("\r\nProxy-Authorization: Basic dGVhbTpzM2NyZXQ6eA==\r\n"));
  // The server's own credentials stay with the server.
  EXPECT_EQ(Client().Get("http://user:pw@shop.test/"), "proxied");
  EXPECT_THAT(proxy_.Heads().back(), HasSubstr("\r\nAuthorization: Basic dXNlcjpwdw==\r\n"));
}

TEST_F(ProxyTest, HttpsGoesThroughATunnelWithTlsToTheServerItself) {
  const std::string unavailable = TlsTestServerUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  server_.AnswerAlways(HttpTestServer::Ok("secret page"));
  TlsTestServer tls(TestCertificate::Good, server_.Port());
  Through({proxy_.Url("team", "pw")});
  const std::string url = "https://localhost:" + std::to_string(tls.Port()) + "/account";
  EXPECT_EQ(Client().Get(url), "secret page");
  EXPECT_EQ(Client().Get(url), "secret page");
  const std::string target = "localhost:" + std::to_string(tls.Port());
  EXPECT_THAT(proxy_.Heads(),
              ElementsAre("CONNECT " + target + " HTTP/1.1\r\nHost: " + target +
                          "\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                          "Proxy-Authorization: Basic dGVhbTpwdw==\r\n\r\n"));
  // Inside the tunnel the request is the direct one, origin-form, without proxy credentials.
  EXPECT_EQ(Request(0), GetRequest("/account", target));
  ASSERT_FALSE(tls.Handshakes().empty());
  EXPECT_EQ(tls.Handshakes()[0].serverName, "localhost");
  EXPECT_EQ(server_.Connections(), 1) << "the tunnel is kept like a direct connection";

  // The certificate is checked against the server's name, not the proxy's.
  TlsTestServer wrong(TestCertificate::WrongName, server_.Port());
  EXPECT_THAT(GetFailure("https://localhost:" + std::to_string(wrong.Port()) + "/"),
              HasSubstr("SSL certificate problem"));
}

TEST_F(ProxyTest, ARefusedTunnelAndARefusedRequestSayWhatTheProxyAnswered) {
  proxy_.SetMode(ProxyTestServer::Mode::Refuse);
  Through({proxy_.Url()});
  EXPECT_EQ(GetFailure("https://localhost:1/"),
            "The proxy refused the connection: HTTP/1.1 502 Bad Gateway");
  EXPECT_EQ(GetFailure("http://shop.test/"), "HTTP/1.1 502 Bad Gateway");
  proxy_.SetMode(ProxyTestServer::Mode::Serve);
  proxy_.RequireCredentials("a", "b");
  EXPECT_EQ(GetFailure("https://localhost:1/"), kAskCredentials);
}

TEST_F(ProxyTest, AStallingProxyIsBoundByTheDeadlineAndByCancel) {
  proxy_.SetMode(ProxyTestServer::Mode::Stall);
  options_.readTimeoutMs = 200;
  Through({proxy_.Url()});
  EXPECT_EQ(GetFailure("http://shop.test/"), "Read timed out.");
  EXPECT_EQ(GetFailure("https://localhost:1/"), "Read timed out.");
  options_.readTimeoutMs = 60000;
  client_.reset();
  auto failure = std::async(std::launch::async, [&] { return GetFailure("https://localhost:1/"); });
  for (int i = 0; i < 500 && proxy_.Heads().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Client().Cancel();
  EXPECT_EQ(failure.get(), kInterrupted);
}

TEST_F(ProxyTest, SettingsThatDoNotAnswerAreWaitedForOnlySoLong) {
  Through({proxy_.Url()});
  options_.proxyLookupMs = 150;
  source_->Hold();
  EXPECT_EQ(GetFailure("http://shop.test/"), "The system proxy settings did not answer in time.");
  client_.reset();
  options_.proxyLookupMs = 60000;
  auto failure = std::async(std::launch::async, [&] { return GetFailure("http://shop.test/"); });
  for (int i = 0; i < 500 && source_->Asked().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Client().Cancel();
  EXPECT_EQ(failure.get(), kInterrupted);
  source_->Release();
  EXPECT_THAT(proxy_.Heads(), IsEmpty());
}

TEST_F(ProxyTest, BypassedServersAndDirectAnswersGoDirect) {
  server_.AnswerAlways(HttpTestServer::Ok("direct"));
  Through({proxy_.Url()});
  source_->AnswerFor("127.0.0.1", {"direct://"});
  EXPECT_EQ(Client().Get(Url("/")), "direct");
  EXPECT_EQ(Request(0), GetRequest("/", Host()));
  EXPECT_EQ(Client().Get("http://shop.test/"), "proxied");
  EXPECT_EQ(Client().Get(Url("/again")), "direct");
  EXPECT_EQ(proxy_.Heads().size(), 1u);
  // A SOCKS proxy is passed over for the next choice; with none left the call says why.
  client_.reset();
  Through({"socks5://127.0.0.1:1080", proxy_.Url()});
  EXPECT_EQ(Client().Get("http://shop.test/"), "proxied");
  client_.reset();
  Through({"socks://127.0.0.1:1080"});
  EXPECT_EQ(GetFailure("http://shop.test/"), "The proxy type is not supported: socks");
}

TEST(ProxyRoute, ChoosesTheFirstRouteThisClientCanTake) {
  EXPECT_TRUE(ChooseProxyRoute({"direct://"}).direct);
  EXPECT_TRUE(ChooseProxyRoute({"DIRECT://", "http://p:1"}).direct);
  const ProxyRoute route = ChooseProxyRoute({"socks://s:1", "HTTP://u%20x:p%40@[::1]:3128"});
  EXPECT_FALSE(route.direct);
  EXPECT_EQ(route.host, "[::1]");
  EXPECT_EQ(route.port, 3128);
  EXPECT_TRUE(route.hasCredentials);
  EXPECT_EQ(route.user, "u x");
  EXPECT_EQ(route.password, "p@");
  EXPECT_EQ(route.Key(), "[::1]:3128");
  EXPECT_EQ(ChooseProxyRoute({"http://proxy"}).port, 80);
  EXPECT_FALSE(ChooseProxyRoute({"http://proxy:8080"}).hasCredentials);
  EXPECT_THROW(ChooseProxyRoute({}), HttpError);
  EXPECT_THROW(ChooseProxyRoute({"http://"}), HttpError);
}

// Windows' manual proxy settings as WinHTTP gives them.
TEST(ManualProxy, SchemeListsBypassPatternsAndLoopback) {
  using platform::ManualProxiesFor;
  using V = std::vector<std::string>;
  EXPECT_EQ(ManualProxiesFor("http", "a.test", "proxy:8080", ""), V{"http://proxy:8080"});
  EXPECT_EQ(ManualProxiesFor("https", "a.test", "proxy:8080", ""), V{"http://proxy:8080"});
  const std::string perScheme = "http=hp:80;https=sp:443 ftp=fp:21";
  EXPECT_EQ(ManualProxiesFor("http", "a.test", perScheme, ""), V{"http://hp:80"});
  EXPECT_EQ(ManualProxiesFor("HTTPS", "a.test", perScheme, ""), V{"http://sp:443"});
  EXPECT_EQ(ManualProxiesFor("https", "a.test", "http=hp:80", ""), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("https", "a.test", "all:1;https=sp:2", ""), V{"http://sp:2"});
  EXPECT_EQ(ManualProxiesFor("http", "a.test", "", ""), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("http", "a.test", "http://hp:3", ""), V{"http://hp:3"});

  const std::string bypass = "*.corp.test; 10.*;<local>;HTTPS://secure.test";
  EXPECT_EQ(ManualProxiesFor("http", "intra.corp.test", "p:1", bypass), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("http", "INTRA.Corp.Test", "p:1", bypass), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("http", "corp.test", "p:1", bypass), V{"http://p:1"});
  EXPECT_EQ(ManualProxiesFor("http", "10.1.2.3", "p:1", bypass), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("http", "intranet", "p:1", bypass), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("https", "secure.test", "p:1", bypass), V{"direct://"});
  EXPECT_EQ(ManualProxiesFor("http", "secure.test", "p:1", bypass), V{"http://p:1"});
  // Loopback goes direct unless the list says <-loopback>.
  for (const char* host : {"localhost", "127.0.0.1", "[::1]"}) {
    EXPECT_EQ(ManualProxiesFor("http", host, "p:1", ""), V{"direct://"}) << host;
    EXPECT_EQ(ManualProxiesFor("http", host, "p:1", "<-loopback>"), V{"http://p:1"}) << host;
  }
  EXPECT_TRUE(platform::BypassPatternMatches("*", "anything"));
  EXPECT_TRUE(platform::BypassPatternMatches("a*b*c", "axxbyyc"));
  EXPECT_FALSE(platform::BypassPatternMatches("a*b*c", "axxbyy"));
  EXPECT_FALSE(platform::BypassPatternMatches("", "a"));
}

#ifdef _WIN32
// The user's Internet settings as Windows keeps them, written for the test and put back after.
class InternetSettings {
 public:
  InternetSettings() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                    nullptr);
    DWORD size = 0;
    if (RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      saved_.resize(size);
      RegQueryValueExW(key_, kValue, nullptr, nullptr, saved_.data(), &size);
      hadValue_ = true;
    }
  }
  ~InternetSettings() {
    if (hadValue_)
      RegSetValueExW(key_, kValue, 0, REG_BINARY, saved_.data(), static_cast<DWORD>(saved_.size()));
    else
      RegDeleteValueW(key_, kValue);
    RegCloseKey(key_);
  }
  // A manual proxy with its bypass list, as the Internet options dialog stores it.
  void SetManualProxy(const std::string& proxy, const std::string& bypass) {
    std::vector<BYTE> blob;
    const auto dword = [&](DWORD v) {
      for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    const auto text = [&](const std::string& t) {
      dword(static_cast<DWORD>(t.size()));
      blob.insert(blob.end(), t.begin(), t.end());
    };
    dword(0x46);       // the settings' version
    dword(1);          // their change counter
    dword(0x1 | 0x2);  // direct, and through the proxy
    text(proxy);
    text(bypass);
    text("");  // no configuration script
    for (int i = 0; i < 8; ++i) dword(0);
    ASSERT_EQ(
        RegSetValueExW(key_, kValue, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())),
        ERROR_SUCCESS);
  }

 private:
  static constexpr const wchar_t* kPath =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  static constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
  HKEY key_ = nullptr;
  std::vector<BYTE> saved_;
  bool hadValue_ = false;
};

TEST_F(ProxyTest, TheSystemSourceReadsTheUsersManualProxyThroughWinHttp) {
  InternetSettings settings;
  settings.SetManualProxy("127.0.0.1:" + std::to_string(proxy_.Port()), "*.skip.test;<-loopback>");
  const auto source = platform::SystemProxySource();
  EXPECT_EQ(source->ProxiesFor("http://shop.test/"), std::vector<std::string>{proxy_.Url()});
  EXPECT_EQ(source->ProxiesFor("http://www.skip.test/"), std::vector<std::string>{"direct://"});
  options_.proxies = source;
  EXPECT_EQ(Client().Get("http://shop.test/"), "proxied");
  EXPECT_EQ(proxy_.RequestLines().back(), "GET http://shop.test/ HTTP/1.1");
}
#else
// libproxy's own configuration: the environment's variables, and a PAC script named by them.
class Environment {
 public:
  void Set(const char* name, const std::string& value) {
    if (const char* old = std::getenv(name))
      saved_.emplace_back(name, old);
    else
      saved_.emplace_back(name, std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string> > > saved_;
};

TEST_F(ProxyTest, TheSystemSourceReadsTheEnvironmentAndPacScriptsThroughLibproxy) {
  Environment env;
  env.Set("http_proxy", proxy_.Url("team", "p%40ss"));
  env.Set("https_proxy", proxy_.Url());
  env.Set("no_proxy", "skip.test,.corp.test");
  const auto source = platform::SystemProxySource();
  EXPECT_EQ(source->ProxiesFor("http://shop.test/"),
            std::vector<std::string>{proxy_.Url("team", "p%40ss")});
  EXPECT_EQ(source->ProxiesFor("https://shop.test/"), std::vector<std::string>{proxy_.Url()});
  EXPECT_EQ(source->ProxiesFor("http://skip.test/"), std::vector<std::string>{"direct://"});
  EXPECT_EQ(source->ProxiesFor("http://intra.corp.test/"), std::vector<std::string>{"direct://"});
  proxy_.RequireCredentials("team", "p@ss");
  options_.proxies = source;
  EXPECT_EQ(Client().Get("http://shop.test/"), "proxied");

  TempDir dir;
  dir.Write("proxy.pac",
            "function FindProxyForURL(url, host) {\n"
            "  if (dnsDomainIs(host, \".direct.test\")) return \"DIRECT\";\n"
            "  return \"PROXY 127.0.0.1:" +
                std::to_string(proxy_.Port()) + "; DIRECT\";\n}\n");
  env.Set("http_proxy", "pac+file://" + dir.File("proxy.pac"));
  const std::vector<std::string> viaScript = source->ProxiesFor("http://shop.test/");
  if (viaScript == std::vector<std::string>{"direct://"})
    GTEST_SKIP() << "libproxy has no PAC runner here (Debian: libproxy1-plugin-webkit)";
  EXPECT_EQ(viaScript, (std::vector<std::string>{proxy_.Url(), "direct://"}));
  EXPECT_EQ(source->ProxiesFor("http://www.direct.test/"), std::vector<std::string>{"direct://"});
}
#endif

}  // namespace
}  // namespace lantervo::test
